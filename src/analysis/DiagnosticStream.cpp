/*
 * Collects stream output in a string and hands it to a DiagnosticRun as whole lines: sync sends
 * all text up to the last line break, and finish, called from the destructor, sends the rest.
 */
#include "analysis/DiagnosticStream.h"

namespace corvanta
{
DiagnosticStream::DiagnosticStream (DiagnosticWriter& writer)
    : std::ostream (nullptr), lines (writer)
{
    // The buffer is set here because the member lines is constructed after the std::ostream base.
    rdbuf (&lines);
}

DiagnosticStream::~DiagnosticStream() { lines.finish(); }

void DiagnosticStream::leaveOutOverBudget (std::int64_t lineCount)
{
    flush();
    lines.leaveOutOverBudget (lineCount);
}

void DiagnosticStream::LineBuffer::finish()
{
    run.write (text);
    text.clear();
}

DiagnosticStream::LineBuffer::int_type DiagnosticStream::LineBuffer::overflow (int_type c)
{
    if (! traits_type::eq_int_type (c, traits_type::eof()))
        text.push_back (traits_type::to_char_type (c));
    return traits_type::not_eof (c);
}

std::streamsize DiagnosticStream::LineBuffer::xsputn (const char* s, std::streamsize n)
{
    text.append (s, (size_t) n);
    return n;
}

int DiagnosticStream::LineBuffer::sync()
{
    const auto end = text.rfind ('\n');
    // Without any line break nothing is sent, and the open line waits.
    if (end == std::string::npos)
        return 0;

    run.write (std::string_view (text).substr (0, end + 1));
    text.erase (0, end + 1);
    return 0;
}
} // namespace corvanta
