#pragma once

#include <cstddef>
#include <string>

namespace corvanta
{
/** Strict UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF, no NUL): what
    the stores hold and what a record's name and path must be. */
namespace Utf8Text
{
    bool isValid (const char* data, size_t size) noexcept;

    /** Appends data to out, every byte that does not start a valid sequence replaced by
        U+FFFD. Returns false when something was replaced. */
    bool appendValid (std::string& out, const char* data, size_t size);
} // namespace Utf8Text
} // namespace corvanta
