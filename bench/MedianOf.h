#pragma once
// The median of a few figures (the mean of the middle two for an even count; 0 for none).

#include <algorithm>
#include <vector>

inline double MedianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}
