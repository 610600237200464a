#pragma once

// Shared set-up of the entry points that hand a recording to FFmpeg: FFmpeg's own log kept quiet (unless
// ORBIS_FUZZ_VERBOSE is set) and the input written as the file the reader opens.

#include "fuzz/fuzzsupport.h"

extern "C" {
#include <libavutil/log.h>
}

namespace FuzzSupport
{

// Empties the private folder and writes the input to it as input.mp4; returns its path.
inline QString startRecording(const uint8_t *data, size_t size)
{
    clearWorkDir();
    static const bool quiet = [] {
        if (qEnvironmentVariableIsEmpty("ORBIS_FUZZ_VERBOSE"))
            av_log_set_level(AV_LOG_QUIET);
        return true;
    }();
    Q_UNUSED(quiet)
    return writeInput(QStringLiteral("input.mp4"), data, size);
}

} // namespace FuzzSupport
