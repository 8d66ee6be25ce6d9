#pragma once
// Result of an engine part that is not built yet.
namespace zel::dotscreen {
inline constexpr int kStageNotBuilt = 90;
}
