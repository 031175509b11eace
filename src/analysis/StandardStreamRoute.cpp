/*
 * Replaces the buffers of std::cerr and std::clog with one that appends every character to a
 * shared string under a mutex. On each sync it hands the text up to the last line break to the
 * DiagnosticWriter and keeps any unfinished tail. Its destructor restores the previous buffers and
 * hands over what is left.
 */
#include "analysis/StandardStreamRoute.h"

#include "analysis/DiagnosticWriter.h"

#include <iostream>
#include <mutex>
#include <streambuf>
#include <string>

namespace corvanta
{
namespace
{
    /** Shared by the threads that write to the streams, so every call holds the lock; no put
        area, so each character reaches overflow or xsputn. */
    class RoutedLines : public std::streambuf
    {
    public:
        // Both streams are pointed here, and their old buffers are kept for the destructor.
        explicit RoutedLines (DiagnosticWriter& target)
            : writer (target), previousError (std::cerr.rdbuf (this)), previousLog (std::clog.rdbuf (this))
        {
        }

        ~RoutedLines() override
        {
            // The streams are restored first so that no later write reaches a buffer being
            // destroyed.
            std::cerr.rdbuf (previousError);
            std::clog.rdbuf (previousLog);
            const std::lock_guard<std::mutex> guard (lock);
            writer.write (text);
        }

    protected:
        int_type overflow (int_type c) override
        {
            if (! traits_type::eq_int_type (c, traits_type::eof()))
            {
                const std::lock_guard<std::mutex> guard (lock);
                text.push_back (traits_type::to_char_type (c));
            }
            // Reports success for any character, and does not turn an EOF argument into a failure.
            return traits_type::not_eof (c);
        }

        std::streamsize xsputn (const char* s, std::streamsize n) override
        {
            const std::lock_guard<std::mutex> guard (lock);
            text.append (s, (size_t) n);
            return n;
        }

        int sync() override
        {
            const std::lock_guard<std::mutex> guard (lock);
            // Only whole lines go out: "a\nb" writes "a\n" and keeps "b" for a later flush.
            const auto end = text.rfind ('\n');
            if (end != std::string::npos)
            {
                writer.write (std::string_view (text).substr (0, end + 1));
                text.erase (0, end + 1);
            }
            return 0;
        }

    private:
        DiagnosticWriter& writer;
        std::streambuf* const previousError;
        std::streambuf* const previousLog;
        std::mutex lock;
        std::string text;
    };
} // namespace

// Later calls find the static already built and do nothing.
void routeStandardStreamsToDiagnosticWriter()
{
    // Made after the writer, so ended before it.
    static RoutedLines lines (DiagnosticWriter::standardError());
}
} // namespace corvanta
