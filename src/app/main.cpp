#include "app/KRApplicationLifecycle.h"
#include "app/KRApplicationWindow.h"
#include "app/KRProgramOptions.h"
#include "app/KRScreenshot.h"
#include "app/KRTerminationSignals.h"
#include "app/KRTestTyping.h"
#include "editorview/KRCodeEditorApplication.h"
#include "editorview/KRCodeEditorContentView.h"
#include "editorview/KRCodeEditorView.h"
#include "screens/KREditorScreen.h"
#include "screens/KRPreviewSchemeHandler.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// A free TCP port for the VNC platform, or 5900.
int freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 5900;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 5900;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

bool hasDisplay() {
    return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") || std::getenv("QT_QPA_PLATFORM");
}

} // namespace

int main(int argc, char** argv) {
    std::string message;
    const std::optional<kr::KRProgramOptions> options = kr::KRProgramOptions::parse(
        std::span<char* const>(argv + 1, static_cast<size_t>(argc - 1)), &message);
    if (!options) {
        std::fprintf(stderr, "quillomat: %s\n%s\n", message.c_str(), kr::KRProgramOptions::kUsage);
        return 2;
    }
    if (options->help) {
        std::printf("%s\n", kr::KRProgramOptions::kUsage);
        return 0;
    }
    if (options->screenshot) {
        if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("QT_SCALE_FACTOR", std::to_string(options->scale).c_str(), 1);
    } else if (!hasDisplay()) {
        const int port = freePort();
        const std::string platform = "vnc:size=" + std::to_string(options->size.width()) + "x" +
                                     std::to_string(options->size.height()) + ":port=" + std::to_string(port);
        setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
        std::printf(
            "quillomat: no display; serving the window over VNC on port %d (unencrypted, no password: "
            "reach it through an SSH tunnel)\n",
            port);
        std::fflush(stdout);
    }

    kr::KRPreviewSchemeHandler::registerScheme();
    kr::KRCodeEditorApplication application(argc, argv);
    std::optional<bool> tablet;
    if (options->formFactor) tablet = *options->formFactor == "tablet";
    kr::KRApplicationWindow window(tablet, options->theme, !options->screenshot, options->size);
    window.editorScreen().editorView().editorContentView()->setShowLineNumbers(options->lineNumbers);
    if (options->screenshot)
        return kr::takeScreenshot(window, *options->file, options->zoom, *options->screenshot);

    kr::KRApplicationLifecycle lifecycle(window);
    kr::KRTerminationSignals terminationSignals;
    QObject::connect(&terminationSignals, &kr::KRTerminationSignals::received, &lifecycle,
                     &kr::KRApplicationLifecycle::terminate);
    kr::typeTestTextWhenLoaded(window);
    window.show();
    lifecycle.finishLaunching(options->file);
    return application.exec();
}
