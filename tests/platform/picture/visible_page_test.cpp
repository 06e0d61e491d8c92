// The print palette as the README and the man page show it: every entry beside its screen
// colour, so neither copy can drift from the table the pictures use.
#include "platform/picture/visible_page.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "process.h"

namespace {

TEST(PrintPalette, ReadmeAndManPageShowTheTable)
{
  const std::string readme = read_file(std::string(LSQLAB_SOURCE_DIR) + "/README.md");
  const std::string man = read_file(std::string(LSQLAB_SOURCE_DIR) + "/docs/lsqlab.1.in");
  for (int k = 0; k < 16; ++k) {
    char row[64];
    std::snprintf(row, sizeof row, "| `#%06X` | `#%06X` |", ega_palette_rgb[k], ega_print_palette_rgb[k]);
    EXPECT_NE(readme.find(row), std::string::npos) << "README.md lacks " << row;
    std::snprintf(row, sizeof row, "#%06X  #%06X", ega_palette_rgb[k], ega_print_palette_rgb[k]);
    EXPECT_NE(man.find(row), std::string::npos) << "docs/lsqlab.1.in lacks " << row;
  }
}

}  // namespace
