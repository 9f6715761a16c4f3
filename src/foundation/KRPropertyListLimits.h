#pragma once

#include "foundation/KRError.h"

#include <cstddef>
#include <string_view>

// libplist builds and frees its trees recursively and copies a container once for every reference to it,
// so a deeply nested or cleverly shared file would overflow the stack or exhaust memory inside the
// library. These checks run before it and refuse such files; only the property-list reader uses them.

namespace kr {

// False (with an error) when <array> and <dict> elements nest deeper than maximumDepth, or when there are
// more than maximumObjects elements. Comments, CDATA sections and processing instructions are skipped;
// other faults are left to the parser.
bool KRCheckXMLPropertyListLimits(std::string_view xml, int maximumDepth, size_t maximumObjects,
                                  KRError* error);

// Walks the object graph of a binary property list from its top object: false (with an error) when the
// trailer, offset table or a container's references point outside the file, when a container contains
// itself, when a dictionary key is not text or holds a NUL character, when containers nest deeper than
// maximumDepth, or when the tree expanded from the graph would hold more than maximumObjects objects.
bool KRCheckBinaryPropertyListLimits(std::string_view bytes, int maximumDepth, size_t maximumObjects,
                                     KRError* error);

} // namespace kr
