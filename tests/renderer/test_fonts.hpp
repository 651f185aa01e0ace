/*
 * Sets up the fonts when the test program starts: it links the system faces into a temporary
 * folder, builds the collection with a Python script, writes a configuration that names that
 * folder, and points fontconfig at it. It has to be registered as a global test environment so
 * that SetUp runs before the tests look up fonts.
 */
#pragma once
// A fontconfig set made of DejaVu faces only, plus a .ttc built at test
// time whose second face is DejaVu Sans Mono, active for the whole test program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/temp_dir.hpp"

namespace tessaline::testing {

class TestFontSet : public ::testing::Environment {
 public:
  void SetUp() override {
    const std::filesystem::path system = "/usr/share/fonts/truetype/dejavu";
    fonts_ = dir_.path() / "fonts";
    std::filesystem::create_directories(fonts_);
    for (const char* face : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf",
                             "DejaVuSans-BoldOblique.ttf", "DejaVuSerif.ttf"}) {
      std::filesystem::create_symlink(system / face, fonts_ / face);
    }
    // The order of the list gives the face indices: Serif Bold is 0, Sans Mono is 1. Sans Mono is
    // not linked on its own, so finding it proves that a face inside a collection can be used.
    std::string script =
        "/usr/bin/python3 -c \"from fontTools.ttLib import TTFont; "
        "from fontTools.ttLib.ttCollection import TTCollection; c = TTCollection(); "
        "c.fonts = [TTFont('" +
        (system / "DejaVuSerif-Bold.ttf").string() + "'), TTFont('" + (system / "DejaVuSansMono.ttf").string() +
        "')]; c.save('" + (fonts_ / "pair.ttc").string() + "')\"";
    ASSERT_EQ(std::system(script.c_str()), 0);
    std::ofstream conf(dir_.path() / "fonts.conf");
    conf << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
         << "<dir>" << fonts_.string() << "</dir>\n<cachedir>" << (dir_.path() / "cache").string() << "</cachedir>\n"
         << "<alias><family>sans-serif</family><prefer><family>DejaVu Sans</family></prefer></alias>\n"
         << "</fontconfig>\n";
    // Closing flushes the text to disk before fontconfig can open it.
    conf.close();
    setenv("FONTCONFIG_FILE", (dir_.path() / "fonts.conf").c_str(), 1);
  }

 private:
  // Owns the fonts, the configuration and the cache, so it must live as long as text is drawn.
  TempDir dir_;
  std::filesystem::path fonts_;
};

}  // namespace tessaline::testing
