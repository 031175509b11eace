#pragma once

#include "analysis/DiagnosticWriter.h"

#include <gtest/gtest.h>

#include <string>

namespace corvanta::test
{
/** Standard error captured as GoogleTest does, for lines that reach it through the
    diagnostic writer: what was queued before is written out before the capture begins, and
    what was queued during it is awaited before it ends. */
inline void captureDiagnosticLines()
{
    DiagnosticWriter::standardError().waitUntilWritten();
    testing::internal::CaptureStderr();
}

inline std::string capturedDiagnosticLines()
{
    DiagnosticWriter::standardError().waitUntilWritten();
    return testing::internal::GetCapturedStderr();
}
} // namespace corvanta::test
