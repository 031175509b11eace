#pragma once

#include <string_view>
#include <vector>

namespace corvanta
{
/** One row of the file-name vocabulary: a lower-case keyword and the tag it gives, or an empty
    tag when the tag is the keyword with each blank-separated word capitalised. */
struct TagKeyword
{
    std::string_view keyword;
    std::string_view tag {};
};

/** The three vocabulary tables, each in matching order: instruments and content words, then
    genres, then classical forms. */
namespace tagKeywordTables
{
    const std::vector<TagKeyword>& instrumentPatterns();
    const std::vector<TagKeyword>& genrePatterns();
    const std::vector<TagKeyword>& formPatterns();
} // namespace tagKeywordTables
} // namespace corvanta
