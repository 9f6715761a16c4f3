// quillomat-resources: builds the application's resource folder from our own resources and the
// published grammar and theme collections. Grammars and themes that do not convert are reported and
// left out; only a folder that cannot be written fails the build.
#include "KRResourceFolderBuilder.h"

#include "foundation/KRLog.h"

#include <cstdio>
#include <string_view>

int main(int argc, char** argv) {
    kr::KRResourceFolderBuilder::Options options;
    bool quiet = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view option = argv[i];
        if (option == "--quiet") {
            quiet = true;
            continue;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "usage: quillomat-resources [--own DIR] [--grammars DIR] [--themes DIR] "
                                 "--output DIR [--quiet]\n");
            return 2;
        }
        const char* value = argv[++i];
        if (option == "--own")
            options.ownResources = value;
        else if (option == "--grammars")
            options.grammarPackage = value;
        else if (option == "--themes")
            options.themePackage = value;
        else if (option == "--output")
            options.output = value;
        else {
            std::fprintf(stderr, "quillomat-resources: unknown option %s\n", argv[i - 1]);
            return 2;
        }
    }
    if (options.output.empty()) {
        std::fprintf(stderr, "quillomat-resources: --output is required\n");
        return 2;
    }
    // The readers log what they skip; the report below says it once per file.
    kr::KRSetLogSink([](const std::string&) {});

    kr::KRResourceFolderBuilder::Report report;
    kr::KRError error;
    if (!kr::KRResourceFolderBuilder::build(options, report, &error)) {
        std::fprintf(stderr, "quillomat-resources: %s\n", error.description.c_str());
        return 1;
    }
    for (const std::string& note : report.notes)
        std::fprintf(stderr, "quillomat-resources: warning: %s\n", note.c_str());
    for (const std::string& line : report.leftOut)
        std::fprintf(stderr, "quillomat-resources: left out %s\n", line.c_str());
    if (!quiet) {
        std::printf("quillomat-resources: %zu grammars and %zu themes converted, %zu left out\n",
                    report.grammars, report.themes, report.leftOut.size());
    }
    return 0;
}
