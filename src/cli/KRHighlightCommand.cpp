/*
 * Implements the highlight command. It loads a file, highlights it with a theme and writes it to
 * stdout as an HTML page or as text coloured with 24-bit ANSI escapes. runHighlightCommand walks
 * the document line by line, turns each attributed run into a RunLook and hands the text to a
 * Renderer. The Renderer joins neighbouring text of the same look, writes it with the format's
 * markup and flushes its buffer to stdout in pieces. All text passes visibleText, so control
 * characters other than the tab never reach the output.
 */
#include "cli/KRCommandContext.h"
#include "cli/KRCommands.h"
#include "foundation/KRUTF8.h"
#include "foundation/KRXMLEscaping.h"
#include "syntax/KRFixedPitchFontMetricsProvider.h"
#include "syntax/KRSyntaxTheme.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace kr::cli {

namespace {

// How one run of text looks, resolved against the theme's defaults.
struct RunLook {
    // The foreground is always set. The background is set only where the theme gives one for the
    // run.
    KRColor foreground;
    std::optional<KRColor> background;
    bool bold = false;
    bool italic = false;
    bool underline = false;

    // Renderer::text compares looks to decide whether neighbouring text can be joined.
    bool operator==(const RunLook&) const = default;
};

// Scaled to 0–255 after clamping: 0.5 gives 127.5, rounded away from zero to 128, and 1.3 gives
// 255.
int component(float value) {
    return static_cast<int>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

// over laid on an opaque under by its alpha.
KRColor blended(const KRColor& over, const KRColor& under) {
    // Example: half-transparent red (1,0,0,0.5) over white gives (1,0.5,0.5,1). The result is
    // always opaque.
    const float a = std::clamp(over.alpha, 0.0f, 1.0f);
    return {over.red * a + under.red * (1 - a), over.green * a + under.green * (1 - a),
            over.blue * a + under.blue * (1 - a), 1};
}

std::string cssColor(const KRColor& color) {
    char buffer[48];
    // Opaque colours become "#rrggbb", e.g. (1,0.5,0.5,1) as "#ff8080". Others become rgba with
    // the alpha to three significant digits, e.g. "rgba(255,0,0,0.5)".
    if (color.alpha >= 1) {
        std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", component(color.red), component(color.green),
                      component(color.blue));
    } else {
        std::snprintf(buffer, sizeof buffer, "rgba(%d,%d,%d,%.3g)", component(color.red),
                      component(color.green), component(color.blue), std::clamp(color.alpha, 0.0f, 1.0f));
    }
    return buffer;
}

// Text as both formats write it: a control character other than the tab (C0, DEL and C1) becomes U+FFFD,
// so that it shows. Written as it is, it could steer a terminal, and no browser or XML reader takes it.
std::string visibleText(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    // Works byte by byte. Every byte other than a C0 control, DEL or the first byte of a C1 pair
    // is copied, so other multibyte UTF-8 passes unchanged.
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        // C1 controls are U+0080 to U+009F, in UTF-8 0xC2 followed by 0x80 to 0x9F.
        const bool c1 =
            byte == 0xC2 && i + 1 < utf8.size() && (static_cast<unsigned char>(utf8[i + 1]) & 0xE0) == 0x80;
        if ((byte < 0x20 && byte != '\t') || byte == 0x7F || c1) {
            out += "\xEF\xBF\xBD";
            // Skips the second byte, so the two-byte control becomes one replacement character.
            if (c1) ++i;
        } else {
            out += utf8[i];
        }
    }
    return out;
}

RunLook lookOf(const KRTextAttributes* attributes, const KRColor& themeForeground) {
    // Without attributes a run has the theme's foreground and no background.
    RunLook look{themeForeground, std::nullopt};
    if (!attributes) return look;
    if (attributes->foregroundColor) look.foreground = *attributes->foregroundColor;
    // Copied even when absent, so a run without its own background shows the page's.
    look.background = attributes->backgroundColor;
    if (attributes->font) {
        const auto variant = static_cast<unsigned>(attributes->font->variant);
        look.italic = variant & static_cast<unsigned>(KRFontVariant::italic);
        look.bold = variant & static_cast<unsigned>(KRFontVariant::bold);
    }
    // Any nonzero underline style counts; which kind of underline is lost.
    look.underline = attributes->underlineStyle.value_or(0) != 0;
    return look;
}

class Renderer {
public:
    Renderer(const KRSyntaxTheme& theme, bool html)
        : html_(html), foreground_(theme.foregroundColor().value_or(KRColor{0, 0, 0, 1})),
          background_(theme.backgroundColor().value_or(KRColor{1, 1, 1, 1})) {
        // Both defaults are made opaque: the background over white, then the foreground over that
        // background. Later looks are compared with and blended onto these.
        background_ = blended(background_, KRColor{1, 1, 1, 1});
        foreground_ = blended(foreground_, background_);
    }

    const KRColor& foreground() const { return foreground_; }

    void begin(const std::string& title) {
        // Only HTML has a preamble. ANSI output starts with the first line.
        if (!html_) return;
        out_ += "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>";
        KRAppendXMLEscaped(out_, visibleText(title));
        out_ +=
            "</title>\n</head>\n<body style=\"margin:0;background-color:" + cssColor(background_) +
            "\">\n<pre style=\"margin:0;padding:8px;font-family:monospace;color:" + cssColor(foreground_) +
            ";background-color:" + cssColor(background_) + "\">";
    }

    // Text of one look; neighbouring text of the same look is written as one piece.
    void text(std::string_view utf8, const RunLook& look) {
        if (utf8.empty()) return;
        // Text of another look first writes out what is pending. Runs that the highlighter split
        // but that look the same come out as one span or one escape.
        if (pendingLook_ && *pendingLook_ != look) writePending();
        pendingLook_ = look;
        pending_ += utf8;
    }

    void endLine(bool withLineBreak) {
        // Pending text never continues past a line end.
        writePending();
        if (!html_) {
            // The rest of the terminal line in the theme's background, then everything back to normal.
            out_ += "\x1b[0";
            appendTerminalColor(48, background_);
            // ESC[K clears to the end of the line in the background just set, then ESC[0m resets
            // everything.
            out_ += "m\x1b[K\x1b[0m";
        }
        if (withLineBreak) out_ += '\n';
        // Output goes out in pieces once the buffer reaches 65536 bytes, so a large file is never
        // held whole.
        if (out_.size() >= 1 << 16) flush();
    }

    void end() {
        if (html_) out_ += "</pre>\n</body>\n</html>\n";
        flush();
    }

private:
    void writePending() {
        if (!pendingLook_) return;
        write(pending_, *pendingLook_);
        pending_.clear();
        pendingLook_.reset();
    }

    void write(std::string_view utf8, const RunLook& look) {
        const std::string text = visibleText(utf8);
        if (html_) {
            std::string style;
            // The style lists only what differs from the page: text in the page foreground with no
            // background or traits gets no span.
            if (look.foreground != foreground_) style += "color:" + cssColor(look.foreground) + ";";
            if (look.background) style += "background-color:" + cssColor(*look.background) + ";";
            if (look.bold) style += "font-weight:bold;";
            if (look.italic) style += "font-style:italic;";
            if (look.underline) style += "text-decoration:underline;";
            if (style.empty()) {
                KRAppendXMLEscaped(out_, text);
            } else {
                // Drops the last ";" so the style ends without one.
                style.pop_back();
                out_ += "<span style=\"" + style + "\">";
                KRAppendXMLEscaped(out_, text);
                out_ += "</span>";
            }
        } else {
            // Terminal colours have no alpha. The run's background is blended onto the page's, and
            // its foreground onto that. Each escape starts with 0, so no trait carries over from
            // the previous run.
            const KRColor background = look.background ? blended(*look.background, background_) : background_;
            out_ += "\x1b[0";
            if (look.bold) out_ += ";1";
            if (look.italic) out_ += ";3";
            if (look.underline) out_ += ";4";
            appendTerminalColor(38, blended(look.foreground, background));
            appendTerminalColor(48, background);
            out_ += 'm';
            out_ += text;
        }
    }

    void appendTerminalColor(int selector, const KRColor& color) {
        char code[48];
        // 38 selects the foreground and 48 the background; "2" means 24-bit RGB, e.g.
        // ";38;2;255;128;128".
        std::snprintf(code, sizeof code, ";%d;2;%d;%d;%d", selector, component(color.red),
                      component(color.green), component(color.blue));
        out_ += code;
    }

    void flush() {
        std::fwrite(out_.data(), 1, out_.size(), stdout);
        out_.clear();
    }

    const bool html_;
    KRColor foreground_;
    KRColor background_;
    std::string out_;
    std::string pending_;
    std::optional<RunLook> pendingLook_;
};

} // namespace

int runHighlightCommand(std::span<char* const> arguments) {
    std::string message;
    std::optional<KRCommandArguments> parsed = parseCommandArguments(arguments, true, &message);
    if (!parsed) {
        std::fprintf(stderr, "quillomat-cli highlight: %s\n", message.c_str());
        // Argument errors exit with 2, load failures and unknown themes with 1.
        return kExitUsage;
    }
    KRCommandContext context;
    if (!context.load(*parsed, &message)) {
        std::fprintf(stderr, "quillomat-cli: %s\n", message.c_str());
        return kExitFailure;
    }

    const KRSyntaxDefinitionCollection& collection = context.collection();
    std::shared_ptr<KRSyntaxTheme> theme =
        parsed->theme ? collection.theme(*parsed->theme) : collection.defaultTheme();
    if (parsed->theme && !theme) {
        std::fprintf(stderr, "quillomat-cli: unknown theme '%s'\n", parsed->theme->c_str());
        return kExitFailure;
    }
    if (!theme) {
        // Nothing installed: the colours a theme without settings has.
        theme = std::make_shared<KRSyntaxTheme>(KRValue::Dictionary{});
    }
    // Fonts only carry the bold and italic traits here; every face counts as installed.
    const KRFixedPitchFontMetricsProvider fontSystem;
    // Neither format writes a font size; the font is set only for its bold and italic traits.
    theme->setFontName(fontSystem, std::string("monospace"), 12);

    KRDocumentHighlighter& highlighter = context.highlightAll(theme);
    KRTextDocument& document = context.document();
    // Without --format the output is HTML. Any other value, which after parsing can only be
    // "ansi", gives terminal output.
    Renderer renderer(*theme, parsed->format.value_or("html") == "html");
    // Text outside every run is drawn with the theme's own attributes.
    const RunLook plain = lookOf(theme->attributedStringAttributes().get(), renderer.foreground());
    renderer.begin(parsed->file.filename().string());

    const uint32_t lineCount = document.lineCount();
    // Lines count from 1 for the highlighter and are indexed from 0 in the document.
    for (uint32_t lineNumber = 1; lineNumber <= lineCount; ++lineNumber) {
        const KRDocumentLineRef line = document.documentLineAtIndex(lineNumber - 1);
        std::optional<KRAttributedLine> attributed =
            highlighter.attributedStringForLineNumber(lineNumber, 0, false);
        if (!line || !attributed) continue;
        const std::u16string_view text = attributed->string;
        // Clamped to the line's own length, so the delimiter is never written as text. The line
        // break comes from endLine.
        const uint32_t content = std::min<uint32_t>(line->length(), static_cast<uint32_t>(text.size()));
        uint32_t position = 0;
        for (const KRAttributeRun& run : attributed->runs) {
            // Runs are clamped to the content, and a gap before a run is filled in the plain look.
            // With content 10 and runs [2,5) and [7,12), the pieces are plain 0–2, run 2–5, plain
            // 5–7 and run 7–10.
            const uint32_t start = std::min(run.range.location, content);
            const uint32_t end = std::min(run.range.end(), content);
            if (start > position)
                renderer.text(KRUTF16ToUTF8(text.substr(position, start - position)), plain);
            if (end > start) {
                renderer.text(KRUTF16ToUTF8(text.substr(start, end - start)),
                              lookOf(run.attributes.get(), renderer.foreground()));
            }
            position = std::max(position, end);
        }
        if (content > position)
            renderer.text(KRUTF16ToUTF8(text.substr(position, content - position)), plain);
        // A last line without a delimiter gets no newline, so the output keeps the file's missing
        // final newline.
        renderer.endLine(line->delimiterLength() > 0);
    }
    renderer.end();
    // A failed write to stdout shows up at the flush and makes the exit status 1.
    return std::fflush(stdout) == 0 ? kExitSuccess : kExitFailure;
}

} // namespace kr::cli
