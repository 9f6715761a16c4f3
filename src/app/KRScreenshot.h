#pragma once

#include <filesystem>
#include <optional>

namespace kr {

class KRApplicationWindow;

// Draws the window once its file is loaded, the visible lines highlighted and every visible tile drawn,
// and writes it as a PNG. Without a file the window is drawn as a start shows it: the last file reopened,
// else the file browser. Answers the program's exit status (0, or 1 with a line on stderr).
int takeScreenshot(KRApplicationWindow& window, const std::optional<std::filesystem::path>& file, double zoom,
                   const std::filesystem::path& output);

} // namespace kr
