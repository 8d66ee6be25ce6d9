#pragma once
// The machine's INF folder and driver store: a package put into the store
// is copied whole into a folder of its own and published as an OEM INF
// (oemNN.inf) in the INF folder, beside its precompiled file (.PNF, here a
// small profile that names the package's original INF and its store
// folder) and with its catalog in CatRoot.
#include <filesystem>
#include <string>

namespace zel::setupapi {

std::filesystem::path InfFolder();          // <root>/Windows/inf
std::filesystem::path DriverStoreFolder();  // <root>/Windows/System32/DriverStore/FileRepository
std::filesystem::path CatRootFolder();      // <root>/Windows/System32/CatRoot

// An oem*.inf of the INF folder (the name without regard to case).
bool IsOemInf(const std::filesystem::path& inf);
// The INF's precompiled file: its extension replaced by "PNF".
std::filesystem::path PnfOf(const std::filesystem::path& inf);
// The store folder an OEM INF was published from; empty when its .PNF
// names none.
std::filesystem::path OemInfStoreFolder(const std::filesystem::path& oem_inf);

}  // namespace zel::setupapi
