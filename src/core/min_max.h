#pragma once
// std::min and std::max for headers. libstdc++'s <algorithm> also brings every other algorithm,
// their ranges forms and the parallel ones: a tenth of what a file of the shell parses. Its base
// header holds min and max; a source that sorts, searches or clamps includes <algorithm> itself.

#if __has_include(<bits/stl_algobase.h>)
#include <bits/stl_algobase.h>
#else
#include <algorithm>
#endif
