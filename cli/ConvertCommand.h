#pragma once

namespace tavora::cli {

// The whole of tavora-convert: parses the arguments, probes the files, runs
// the conversion task and returns the exit status (0 every named file converted,
// 1 a named file unusable, a file failed, the task stopped or nothing usable,
// 2 usage error). After Ctrl+C it ends the process by SIGINT instead.
int RunConvertCommand(int argc, char** argv);

} // namespace tavora::cli
