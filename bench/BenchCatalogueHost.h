#pragma once

#include "catalogue/Catalogue.h"

namespace corvanta
{
/** A host that filters and rebuilds the menus as the editor does, or does nothing. */
class BenchCatalogueHost : public CatalogueHost
{
public:
    Catalogue* catalogue = nullptr;
    bool filterForReal = false;
    /** Each box's change handler filters again after a menu rebuild, as the editor's do. */
    bool filterAfterMenus = false;

    juce::String getLoadedFilePath() const override { return {}; }
    void sortFiles() override {}
    void filterFiles() override
    {
        if (filterForReal)
            catalogue->filterFiles ({}, true);
    }
    void updateFilterMenus() override
    {
        if (filterForReal)
        {
            catalogue->buildKeyFilterMenu ("All Keys");
            catalogue->buildTagFilterMenu ("All Tags");
        }
        if (filterAfterMenus)
            for (int box = 0; box < 2; ++box)
                catalogue->filterFiles ({}, true);
    }
    void libraryListContentChanged() override {}
    void repaintLibraryList() override {}
    void repaintFileList() override {}
    void selectRowForWalk (int) override {}
    void revealFolder (const juce::File&) override {}
};
} // namespace corvanta
