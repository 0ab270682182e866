// Which files of an integration directory are uploaded, under which paths and with which bytes:
// the walk leaves out version-control and launcher state folders and links that lead nowhere or
// to folders, notes files taken from outside the directory, and sends text formats with LF ends.
#pragma once

#include <stop_token>
#include <string>
#include <vector>

#include "cli/documents/SourceFile.h"

namespace duvran::cli {

struct IntegrationWalk {
    struct Walked {
        std::vector<SourceFile> Files;   // by upload path, ordinal ("B.yaml", "a.yaml", "a/b.yaml")
        std::vector<std::string> Notes;  // by the path each is about, ordinal
    };

    // A folder that can't be listed or searched, or a file that can't be read, is the user's
    // refusal (exit 8): no file is left out unsaid. The run's stop ends the walk, also part way
    // through a file (OperationCancelled).
    static Walked Walk(const std::string& folder, std::stop_token stop = {});
    // The file under that upload path: a text format is read whole and, when its line ends change,
    // its LF copy kept to be sent; any other file is streamed for its digest and never held.
    static SourceFile Source(std::string path, std::string localPath, std::stop_token stop = {});
};

}  // namespace duvran::cli
