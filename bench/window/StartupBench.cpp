// The real program's start-up, as a user meets it under Xvfb with a window
// manager: program start to the empty window's first frame, and to the first
// frame that shows a 1,000,000-triangle sphere named on the command line;
// and in a new process each time, open to first frame of the sphere as the
// session's first model and as a later one. A settings file like the one the
// first start leaves behind is in place, so no message box stops the start.
//   run under Xvfb 1280x800 with a window manager:
//   build/bench/bench_startup [runs] [path of the program] [folder to keep
//   the settings and the model in, for starting the program by hand]
#include "OknoBench.h"
#include "scene/gl/SceneViewer.h"
#include "workbench/core/RezGeneratory.h"
#include "workbench/ui/QtDialogs.h"
#include "workbench/ui/Startup.h"
#include "workbench/ui/Unit1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using bench::Median;
using bench::OpenToFrame;
using bench::TBenchDialogs;
using bench::WriteSphere;

// Starts a program and reads its standard output until `take` accepts a
// line (given with the milliseconds since the start); the program then
// closes itself, or is ended when it does not. False when no line was taken.
template <class F>
bool Start(const std::string& exe, const std::vector<std::string>& args, F take)
{
    int out[2];
    if (pipe(out) != 0) return false;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    std::vector<char*> argv{const_cast<char*>(exe.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    close(out[1]);
    if (rc != 0) {
        close(out[0]);
        return false;
    }
    bool taken = false;
    std::string line;
    char buf[512];
    pollfd pfd{out[0], POLLIN, 0};
    while (!taken && poll(&pfd, 1, 60000) > 0) {
        const ssize_t n = read(out[0], buf, sizeof buf);
        if (n <= 0) break;
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        line.append(buf, std::size_t(n));
        for (std::size_t nl; !taken && (nl = line.find('\n')) != std::string::npos; line.erase(0, nl + 1))
            taken = take(line.substr(0, nl), ms);
    }
    for (int i = 0; i < 300; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = 0;
            break;
        }
        usleep(100000);
    }
    if (pid) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    close(out[0]);
    return taken;
}

// The program's first frame that shows `models` models: milliseconds from
// starting it, and from its entry as it reports them.
struct TStart {
    double Outside = 0, Inside = 0;
};

std::optional<TStart> FirstFrame(const std::string& exe, const std::vector<std::string>& args, std::size_t models)
{
    TStart r;
    const bool ok = Start(exe, args, [&](const std::string& line, double ms) {
        int frame = 0, w = 0, h = 0;
        std::size_t m = 0;
        if (std::sscanf(line.c_str(), "frame %d %lf ms %dx%d models %zu", &frame, &r.Inside, &w, &h, &m) != 5 ||
            m < models)
            return false;
        r.Outside = ms;
        return true;
    });
    return ok ? std::optional<TStart>(r) : std::nullopt;
}

// The child's part: a fresh window, the sphere opened twice.
int OpenTwice(int argc, char** argv, const std::string& file)
{
    ui::InitializeUnits();
    QApplication app(argc, argv);
    ui::TForm1* form = ui::CreateForms({}, std::make_unique<TBenchDialogs>(true));
    form->showMaximized();
    while (form->SceneViewer->FramesRendered() == 0) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QElapsedTimer idle;
    idle.start();
    while (idle.elapsed() < 300) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const double first = OpenToFrame(*form, file);
    const double later = OpenToFrame(*form, file);
    std::printf("open %.1f %.1f\n", first, later);
    std::fflush(stdout);
    form->close();
    QApplication::processEvents();
    return 0;
}

void Report(const char* what, const std::vector<double>& runs, const char* extra = "")
{
    std::printf("%s:", what);
    for (double r : runs) std::printf(" %.0f", r);
    std::printf(" ms; median %.0f ms%s\n", Median(runs), extra);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--open") == 0) return OpenTwice(argc, argv, argv[2]);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::string exe = argc > 2 ? argv[2] : MORVELAN_EXE;
    QTemporaryDir tmp;
    const QString dir = argc > 3 ? QString::fromLocal8Bit(argv[3]) : tmp.path();
    qputenv("XDG_CONFIG_HOME", (dir + "/config").toUtf8());
    qputenv("MORVELAN_FRAME_TIMES", "quit");
    std::string file;
    {
        // The settings the first start leaves behind when its window closes.
        ui::InitializeUnits();
        QApplication app(argc, argv);
        ui::TForm1* form = ui::CreateForms({}, std::make_unique<TBenchDialogs>(true));
        form->close();
        QApplication::processEvents();
        file = WriteSphere(dir);
    }
    std::vector<double> empty, emptyInside, model, modelInside, first, later;
    const std::string self = "/proc/self/exe";
    char selfPath[4096] = {};
    const ssize_t len = readlink(self.c_str(), selfPath, sizeof selfPath - 1);
    for (int run = 0; run < runs; ++run) {
        if (auto r = FirstFrame(exe, {}, 0)) {
            empty.push_back(r->Outside);
            emptyInside.push_back(r->Inside);
        } else {
            std::fprintf(stderr, "empty start %d: no frame\n", run);
        }
        if (auto r = FirstFrame(exe, {file}, 1)) {
            model.push_back(r->Outside);
            modelInside.push_back(r->Inside);
        } else {
            std::fprintf(stderr, "start with the model %d: no frame\n", run);
        }
        const bool opened = len > 0 && Start(selfPath, {"--open", file}, [&](const std::string& line, double) {
            double a = 0, b = 0;
            if (std::sscanf(line.c_str(), "open %lf %lf", &a, &b) != 2) return false;
            first.push_back(a);
            later.push_back(b);
            return true;
        });
        if (!opened) std::fprintf(stderr, "open %d: no frame\n", run);
    }
    char inside[96];
    std::snprintf(inside, sizeof inside, " (%.0f ms from the program's entry)", Median(emptyInside));
    Report("program start to the empty window's first frame", empty, inside);
    std::snprintf(inside, sizeof inside, " (%.0f ms from the program's entry)", Median(modelInside));
    Report("program start with the 1M sphere to the frame that shows it", model, inside);
    Report("open to first frame of the 1M sphere, first model of the session", first);
    Report("open to first frame of the 1M sphere, a later model", later);
    return 0;
}
