#pragma once

#include <filesystem>

namespace kr {

class KREditorWindow;

// Draws the window once its file is loaded, the visible lines highlighted and every visible tile drawn,
// and writes it as a PNG. Answers the program's exit status (0, or 1 with a line on stderr).
int takeScreenshot(KREditorWindow& window, const std::filesystem::path& file, double zoom,
                   const std::filesystem::path& output);

} // namespace kr
