#pragma once

#include <string>
#include <vector>

namespace kr {

// A file template: a snippet that a new file starts with, and the extension such a file takes (without
// the dot; empty leaves the file name alone). scope is kept as the definition gives it.
struct KRCodeEditorTemplate {
    std::string name;
    std::string fileExtension;
    std::string scope;
    std::string snippet;
};

// Templates grouped under one name (a language or a purpose); several files may add to one category.
struct KRCodeEditorTemplateCategory {
    std::string name;
    std::vector<KRCodeEditorTemplate> templates;
};

} // namespace kr
