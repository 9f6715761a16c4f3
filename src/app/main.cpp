/*
 * Starts the editor. Options are parsed first. The variables that pick Qt's platform are then set
 * before the application object exists: offscreen for screenshots, VNC when there is no display.
 * Then the window is built. Screenshot runs end after the picture. Otherwise settings, lifecycle,
 * termination signals, single-instance handover and URL import are wired up before the event loop
 * runs, and the VNC guard is queued so it runs inside that loop.
 */
#include "app/KRApplicationLifecycle.h"
#include "app/KRApplicationWindow.h"
#include "app/KRProgramOptions.h"
#include "app/KRScreenshot.h"
#include "app/KRSingleInstance.h"
#include "app/KRTerminationSignals.h"
#include "app/KRTestTyping.h"
#include "app/KRURLImport.h"
#include "app/KRVncLoopbackGuard.h"
#include "editorview/KRCodeEditorApplication.h"
#include "editorview/KRCodeEditorContentView.h"
#include "editorview/KRCodeEditorView.h"
#include "foundation/KRSettingsStore.h"
#include "screens/KREditorScreen.h"
#include "screens/KREditorSettings.h"
#include "screens/KRPreviewSchemeHandler.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace {

// A free TCP port for the VNC platform, or 5900.
int freePort() {
    // Binding port 0 on loopback lets the system choose a free port, which is read back and
    // released. Any failure falls back to 5900.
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
    // Any of these means a platform other than VNC is expected. A set QT_QPA_PLATFORM is left as
    // it is.
    return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") || std::getenv("QT_QPA_PLATFORM");
}

} // namespace

int main(int argc, char** argv) {
    std::string message;
    // argv[0] is left out, so "quillomat notes.md" gives a span of one argument.
    const std::optional<kr::KRProgramOptions> options = kr::KRProgramOptions::parse(
        std::span<char* const>(argv + 1, static_cast<size_t>(argc - 1)), &message);
    if (!options) {
        std::fprintf(stderr, "quillomat: %s\n%s\n", message.c_str(), kr::KRProgramOptions::kUsage);
        // Bad options exit with 2, after the message and the usage text on stderr.
        return 2;
    }
    if (options->help) {
        std::printf("%s\n", kr::KRProgramOptions::kUsage);
        return 0;
    }
    if (options->screenshot) {
        // A platform already chosen in the environment is kept. Otherwise rendering happens off
        // screen, with no display needed.
        if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("QT_SCALE_FACTOR", std::to_string(options->scale).c_str(), 1);
    }
    std::optional<int> vncPort;
    if (!options->screenshot && !hasDisplay()) {
        const int port = freePort();
        vncPort = port;
        // Example: a 1024x768 window on port 41000 gives "vnc:size=1024x768:port=41000".
        const std::string platform = "vnc:size=" + std::to_string(options->windowSize().width()) + "x" +
                                     std::to_string(options->windowSize().height()) +
                                     ":port=" + std::to_string(port);
        setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
        std::printf(
            "quillomat: no display; serving the window over VNC on 127.0.0.1 port %d (this machine only, "
            "no password: reach it through an SSH tunnel)\n",
            port);
        // Flushed at once so whoever reads stdout sees the port while the program keeps running.
        std::fflush(stdout);
    }

    kr::KRPreviewSchemeHandler::registerScheme();
    kr::KRCodeEditorApplication application(argc, argv);
    if (vncPort) {
        // Qt's VNC server starts listening from the first event-loop turn; this call is queued after it,
        // so the socket is on loopback before any connection can be accepted.
        QMetaObject::invokeMethod(
            &application,
            [port = *vncPort] {
                std::string error;
                if (kr::KRVncLoopbackGuard::restrictToLoopback(port, &error)) return;
                std::fprintf(stderr, "quillomat: cannot keep VNC to this machine (%s); quitting\n",
                             error.c_str());
                QCoreApplication::exit(1);
            },
            Qt::QueuedConnection);
    }
    // One program per root: a later start hands its file to the running one and ends.
    std::unique_ptr<kr::KRSingleInstance> instance;
    // Screenshots and URL imports neither look for nor become the running instance. handOver
    // answering true means another instance took the file, so this one ends with 0.
    if (!options->screenshot && !options->address) {
        if (kr::KRSingleInstance::handOver(options->file)) return 0;
        instance = std::make_unique<kr::KRSingleInstance>();
        (void)instance->listen();
    }
    std::optional<bool> tablet;
    // Left empty without the option. Any value other than "tablet" means false.
    if (options->formFactor) tablet = *options->formFactor == "tablet";
    kr::KRApplicationWindow window(tablet, options->theme, !options->screenshot, options->windowSize());
    kr::KRCodeEditorContentView* content = window.editorScreen().editorView().editorContentView();
    if (options->screenshot) {
        // Pictures do not depend on the user's settings.
        content->setShowLineNumbers(options->lineNumbers);
        // The screenshot's status becomes the exit status, and the event loop never runs.
        return kr::takeScreenshot(window, options->file, options->zoom, *options->screenshot);
    }
    // The user's editor settings; a theme or --no-line-numbers given here goes over them.
    kr::KREditorSettings settings = kr::KREditorSettings::read(kr::KRSettingsStore::standard());
    if (options->theme) settings.theme = *options->theme;
    if (!options->lineNumbers) settings.showLineNumbers = false;
    settings.applyTo(*content);

    kr::KRApplicationLifecycle lifecycle(window);
    kr::KRTerminationSignals terminationSignals;
    QObject::connect(&terminationSignals, &kr::KRTerminationSignals::received, &lifecycle,
                     &kr::KRApplicationLifecycle::terminate);
    kr::typeTestTextWhenLoaded(window);
    if (instance) {
        QObject::connect(instance.get(), &kr::KRSingleInstance::fileHandedOver, &window,
                         [&window](const std::optional<std::filesystem::path>& file) {
                             if (file) window.openFile(*file);
                             window.showNormal();
                             window.raise();
                             window.activateWindow();
                         });
    }
    kr::KRURLImport import;
    QObject::connect(&import, &kr::KRURLImport::imported, &window,
                     [&window](const std::filesystem::path& file) { window.openFile(file); });
    window.show();
    // A valid address opens no file at launch; the download is opened once imported is emitted. An
    // invalid one is reported, and launching goes on with the FILE argument, if any.
    if (options->address && import.start(QString::fromStdString(*options->address))) {
        lifecycle.finishLaunching(std::nullopt);
    } else {
        if (options->address)
            std::fprintf(stderr, "quillomat: not an address to import: %s\n", options->address->c_str());
        lifecycle.finishLaunching(options->file);
    }
    return application.exec();
}
