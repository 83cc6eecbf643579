#include "archive/shown_picture.h"

#include <cstddef>

#include "colour_word.h"

void show_colour(uint32_t word, uint8_t* rgb) {
    rgb[0] = colour_red(word);
    rgb[1] = colour_green(word);
    rgb[2] = colour_blue(word);
}

void show_picture(const picture& image, shown_picture& out) {
    out.width = image.width;
    out.height = image.height;
    out.form = image.form;
    const uint64_t area = out.area();
    out.palette.resize(size_t(image.palette_size) * 3);
    for (uint32_t i = 0; i < image.palette_size; ++i)
        show_colour(uint32_t(image.palette[2 * i]) << 8 | image.palette[2 * i + 1], &out.palette[3 * i]);
    switch (image.form) {
    case picture_form::palette_8: out.pixels.assign(image.pixels, image.pixels + area); break;
    case picture_form::palette_4:
        out.pixels.resize(size_t(area));
        for (uint64_t i = 0; i < area; ++i)
            out.pixels[i] = nibble_at(image.pixels, i);
        break;
    case picture_form::direct:
        out.pixels.resize(size_t(3 * area));
        for (uint64_t i = 0; i < area; ++i) {
            out.pixels[3 * i] = image.pixels[3 * i + 2];
            out.pixels[3 * i + 1] = image.pixels[3 * i + 1];
            out.pixels[3 * i + 2] = image.pixels[3 * i];
        }
        break;
    }
}
