#pragma once
// The user's regional settings, kept where the system keeps them: values of
// key "Control Panel\International" of the current user's registry, each
// with the default of an en-US installation when it is missing or bad.
#include <cstdint>

namespace zel {

inline constexpr int kGeoIdNotAvailable = -1;

// The user's nation as a nation geo ID: the string value "Nation" of
// "Control Panel\International\Geo". -1 when it is not set.
int UserGeoId();

// The user's locale identifier: "Locale", hexadecimal text; 0x0409.
std::uint32_t UserLocaleId();
// The language identifier of the user's locale (its low 16 bits).
std::uint16_t UserLanguageId();
// Measurement system: "iMeasure", 0 metric, 1 U.S.; 1.
int UserMeasureSystem();
// Short date order: "iDate", 0 month-day-year, 1 day-month-year,
// 2 year-month-day; 0.
int UserDateOrder();

}  // namespace zel
