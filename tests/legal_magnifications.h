// The 99 legal magnification numbers, lowest first, as the users' documentation lists them: written out here
// so that the family the program computes is checked against the list and not against itself.
#pragma once

#include <vector>

namespace ninepin::testing {

inline const std::vector<int> legal_numbers = {
    167,  183,  201,  220,  233,  241,  255,  264,  279,  289,  306,  317,  335,  347,  349,  367,  380,
    382,  402,  417,  419,  440,  456,  459,  482,  500,  502,  528,  548,  550,  579,  600,  603,  634,
    657,  660,  694,  720,  723,  761,  789,  792,  833,  864,  868,  913,  946,  951,  1000, 1037, 1042,
    1095, 1136, 1141, 1200, 1244, 1250, 1315, 1363, 1369, 1440, 1493, 1500, 1577, 1635, 1643, 1728, 1792,
    1800, 1893, 1963, 1972, 2074, 2150, 2160, 2272, 2355, 2366, 2488, 2580, 2592, 2726, 2826, 2839, 2986,
    3096, 3110, 3271, 3407, 3583, 3732, 3925, 4089, 4300, 4479, 4906, 5375, 5888, 6450};

}  // namespace ninepin::testing
