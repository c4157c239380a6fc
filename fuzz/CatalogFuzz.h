#pragma once
// What the catalog and query fuzz targets share: the catalog folder of the
// scratch environment, the six catalog files, and a small catalog built from
// real documents (the seed of both).

#include <array>
#include <string>

#include "core/EngineCore.h"
#include "fuzz/FuzzEnv.h"

namespace quorvan::fuzz {

// In the order the catalog target's input gives them.
inline constexpr std::array<const char*, 6> kCatalogFiles = {
    "WordMap.bin", "WordPos.bin", "DictRoot.bin", "DictWords.bin", "FileMap.bin", "FileNames.bin"};
// Their block sizes (0: no blocks, the file is used as it is).
inline constexpr std::array<std::size_t, 6> kCatalogBlockSizes = {0,      0,      120004,
                                                                  100004, 108004, 25004};

// Points the settings at Q:\catalog\ with small word index files, a division
// named "Head" and short result pages.
inline void UseFuzzCatalogFolder() {
  test::TestEnv& env = Env();
  env.UseCatalogFolder();
  env.SetSetting("WordMap", "init", "1");
  env.SetSetting("WordPos", "init", "1");
  env.SetSetting("Divisions", "Head", "0 20");
  env.SetSetting("Divisions", "Tail", "80 100");
  env.SetSetting("output", "HitsPerPage", "3");
  env.SetSetting("output", "HitPages", "2");
}

// Builds and saves a catalog of a few small text and HTML documents.
inline bool BuildSmallCatalog() {
  test::TestEnv& env = Env();
  env.WriteFile("docs/harbour.txt",
                "The harbour light shone over the harbour wall.\r\nBoats 12 and 14 came in late.");
  env.WriteFile("docs/lighthouse.txt", "A lighthouse keeper wrote about the light and the sea.");
  env.WriteFile("docs/garden.htm",
                "<html><body><p>Garden &amp; harbour notes: roses, <b>light</b> rain.</p>"
                "<!-- hidden --></body></html>");
  EngineCore core;
  core.LoadExtensionMap();
  const Result built =
      core.BuildCatalog(std::vector<CatalogSource>{{env.Path("docs/harbour.txt"), kFilterText},
                                                   {env.Path("docs/lighthouse.txt"), kFilterText},
                                                   {env.Path("docs/garden.htm"), kFilterHtml}});
  return !result::Failed(built) && !result::Failed(core.Save());
}

}  // namespace quorvan::fuzz
