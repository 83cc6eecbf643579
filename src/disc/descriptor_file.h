// The image file that a descriptor (a CUE sheet, an MDS or a CCD file) names or implies.
#pragma once

#include <string>

// The file `name` as a descriptor at `descriptor` names it: relative to the descriptor's
// directory (after any symbolic links to the descriptor). Where there is no such file,
// the name as it is there ignoring case, then its base name beside the descriptor, as
// emulators read a sheet made elsewhere ("C:\rips\game.bin"), ignoring case too. When
// none is found, the name as the descriptor gives it, for the message.
std::string file_beside(const std::string& descriptor, const std::string& name);

// The descriptor's own path with its extension replaced: "game.mds" and ".mdf" give
// "game.mdf", found beside it as file_beside finds it.
std::string sibling_with_extension(const std::string& descriptor, const std::string& extension);

// A name as the messages show it: valid UTF-8 as it is, every other byte (a name in a
// legacy encoding, a control character) as \xHH.
std::string printable_name(const std::string& name);
