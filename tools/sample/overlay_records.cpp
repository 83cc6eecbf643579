// The overlay record of each portrait, as the format gives it: element k belongs to
// portrait entry 1183 + k. The test side's own copy, written out from the format's
// description and checked against the facts it states, never taken from the tool.
#include "overlay_records.h"

#include <algorithm>

namespace sample {

const std::array<int, PORTRAITS> PORTRAIT_OVERLAYS = {
    934, 945, 950, 1054, 1061, 934, 945, 950, 1054, 1061, 934, 945, 950, 1054, 1061,  // 1183
    934, 934, 945, 950, 934, 945, 950, 1054, 1061, 934, 945, 950, 959, 962, 966,  // 1198
    1055, 1066, 959, 962, 966, 1055, 1066, 959, 962, 966, 1055, 1066, 959, 959, 962,  // 1213
    966, 959, 962, 966, 1055, 1066, 959, 962, 966, 976, 979, 984, 1056, 1072, 976,  // 1228
    979, 984, 1056, 1072, 976, 979, 984, 1056, 1072, 976, 976, 979, 984, 976, 979,  // 1243
    984, 976, 979, 984, 987, 997, 1002, 1057, 1076, 987, 997, 1002, 987, 997, 1002,  // 1258
    1057, 1076, 987, 987, 997, 1002, 987, 997, 1002, 1057, 1076, 987, 997, 1002, 1057,  // 1273
    1076, 987, 997, 1002, 1057, 1076, 1005, 1015, 1020, 1058, 1079, 1005, 1015, 1020, 1058,  // 1288
    1079, 1005, 1015, 1020, 1058, 1079, 1005, 1005, 1015, 1020, 1005, 1015, 1020, 1058, 1079,  // 1303
    1005, 1015, 1020, 1005, 1015, 1020, 1079, 1005, 1015, 1020, 1058, 1079, 1005, 1015, 1020,  // 1318
    1005, 1015, 1020, 1022, 1032, 1036, 1059, 1085, 1022, 1032, 1036, 1059, 1085, 1022, 1032,  // 1333
    1036, 1059, 1085, 1022, 1022, 1032, 1036, 1059, 1085, 1022, 1032, 1036, 1059, 1085, 1022,  // 1348
    1032, 1036, 1059, 1085, 1022, 1032, 1036, 1022, 1032, 1045, 1048, 1051, 1060, 1087, 1045,  // 1363
    1048, 1051, 1060, 1087, 1045, 1048, 1051, 1060, 1087, 1045, 1045, 1048, 1051, 1045, 1048,  // 1378
    1051, 1045, 1048, 1060, 1087, 1092, 1097, 1102, 1107, 1112, 1113, 1114, 1115, 1116, 1117,  // 1393
    1118, 1119, 1120, 1121, 1122, 1123, 1124, 1125, 1126, 1129, 1134, 1138, 1143, 1148, 1155,  // 1408
    1160, 1166, 1171, 1177, 1092, 1092, 1092, 1092, 1092, 1092, 1092, 1092, 1092, 1092, 1092,  // 1423
};

std::vector<int> overlay_records() {
    std::vector<int> records(PORTRAIT_OVERLAYS.begin(), PORTRAIT_OVERLAYS.end());
    std::sort(records.begin(), records.end());
    records.erase(std::unique(records.begin(), records.end()), records.end());
    return records;
}

archive many_frames_archive() {
    archive a;
    for (int n = 0; n < ENTRIES; ++n) a.records[n] = standard_record(2, 1, 8, {0x7FFF}, {0, 0});
    for (int n = FIRST_PORTRAIT; n < FIRST_PORTRAIT + PORTRAITS; ++n)
        a.records[n] = portrait_record(2, 2, {0, 0, 1, 1}, {0, 0, 0, 0}, 0, {0x7FFF, 0x001F}, {1, 1, 1, 1});
    // 255 frames of part 1, one pixel each, all different; bytes 1-7 of the overlay
    // record, which a portrait never reads, make it a standard record of no pixels.
    bytes overlay = {255, 0, 0, 0, 0, 8, 0, 0};
    for (int f = 0; f < 255; ++f) overlay.push_back(uint8_t(f + 1));
    for (int m : overlay_records()) a.records[m] = overlay;
    return a;
}

}  // namespace sample
