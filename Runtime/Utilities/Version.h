#pragma once

// The engine version that built files carry and scripts read.
inline constexpr char kOrvexVersion[] = "3.5.6f4";
