#pragma once
#include <filesystem>

namespace lumo::test {

std::filesystem::path source_dir();  // the checkout
std::filesystem::path build_dir();   // build/, with magview, dosrun, magazine/ ...
std::filesystem::path magazine_dir();  // build/magazine

// Copies the issue's own files from build/magazine (data.dat, kvx.com) into
// `dir`, and nothing else: a reader may be running magview in build/magazine,
// and its data/ is not the test's. False when build/magazine is not built.
bool copy_magazine(const std::filesystem::path& dir);

}  // namespace lumo::test
