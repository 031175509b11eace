#pragma once

#include "analysis/DiagnosticWriter.h"

#include <cstdint>
#include <ostream>
#include <streambuf>
#include <string>

namespace corvanta
{
/** A stream whose text goes to a DiagnosticWriter as one run of lines: what is written is
    queued at each flush (std::endl, flush()) and at the end, whole lines only; a line still
    open at a flush waits for its end. */
class DiagnosticStream : public std::ostream
{
public:
    explicit DiagnosticStream (DiagnosticWriter& writer = DiagnosticWriter::standardError());
    ~DiagnosticStream() override;

    /** Queues the whole lines written so far, then counts lineCount lines left out because
        their budget was spent (DiagnosticWriter::leaveOutOverBudget). */
    void leaveOutOverBudget (std::int64_t lineCount);

    DiagnosticStream (const DiagnosticStream&) = delete;
    DiagnosticStream& operator= (const DiagnosticStream&) = delete;

private:
    class LineBuffer : public std::streambuf
    {
    public:
        explicit LineBuffer (DiagnosticWriter& writer) noexcept
            : run (writer) {}

        /** Queues what is left, an open line included. */
        void finish();

        void leaveOutOverBudget (std::int64_t lineCount)
        {
            sync();
            run.leaveOutOverBudget (lineCount);
        }

    protected:
        int_type overflow (int_type c) override;
        std::streamsize xsputn (const char* s, std::streamsize n) override;
        int sync() override;

    private:
        DiagnosticRun run;
        std::string text;
    };

    LineBuffer lines;
};
} // namespace corvanta
