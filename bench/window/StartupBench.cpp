// The real program's start-up, as a user meets it under Xvfb with a window
// manager: program start to the empty window's first frame, and to the first
// frame that shows a 1,000,000-triangle sphere named on the command line;
// and in a new process each time, open to first frame of the sphere as the
// session's first model and as a later one; and the same through the open
// dialog as a user goes through it: the toolbar button clicked, the name
// typed into the program's own file dialog and Return pressed, timed from
// Return to the first picture of the model on the screen, as a second
// process sees it there (and to the dialog's leaving the screen). A
// settings file like the one the first start leaves behind is in place, so
// no message box stops the start.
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
#include <QEventLoop>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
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

std::int64_t SteadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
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

// ---- through the open dialog, seen on the screen

// A model's pixels as the view lights them: its blue ambient and white
// diffuse light give greys with blue added, up to white where a face looks
// at the viewer; the silver background, the grid and the build-area box are
// plain greys below white.
bool ModelPixel(QRgb p)
{
    const int r = qRed(p), g = qGreen(p), b = qBlue(p);
    return std::abs(r - g) < 24 && (b - std::max(r, g) > 40 || std::min({r, g, b}) > 235);
}

QImage GrabScreen(const QRect& r)
{
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, r.x(), r.y(), r.width(), r.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

QRect ReadRect(std::istringstream& in)
{
    int x = 0, y = 0, w = 0, h = 0;
    in >> x >> y >> w >> h;
    return {x, y, w, h};
}

// What the probe sees in a picture of part of the screen (at `at`), against
// the screen before the dialog opened and with the dialog on it.
struct TLook {
    bool Gone = false;   // nothing of the dialog is left on the screen
    bool Frame = false;  // the view shows other model pixels than before
};

TLook Look(const QImage& now, QPoint at, const QImage& before, const QImage& withDialog, const QRect& view,
          const QRect& dialog)
{
    // A pixel still shows the dialog where it is as it was with the dialog
    // on, and that differs from what was there before it.
    auto dialogLeft = [&](const QRgb* n, const QRgb* b, const QRgb* d, int x) { return n[x] == d[x] && d[x] != b[x]; };
    long covered = 0, left = 0;
    for (int y = dialog.top(); y <= dialog.bottom(); ++y) {
        const auto* n = reinterpret_cast<const QRgb*>(now.constScanLine(y - at.y())) - at.x();
        const auto* b = reinterpret_cast<const QRgb*>(before.constScanLine(y));
        const auto* d = reinterpret_cast<const QRgb*>(withDialog.constScanLine(y));
        for (int x = dialog.left(); x <= dialog.right(); ++x) {
            covered += d[x] != b[x];
            left += dialogLeft(n, b, d, x);
        }
    }
    long differ = 0;
    for (int y = view.top(); y <= view.bottom(); ++y) {
        const auto* n = reinterpret_cast<const QRgb*>(now.constScanLine(y - at.y())) - at.x();
        const auto* b = reinterpret_cast<const QRgb*>(before.constScanLine(y));
        const auto* d = reinterpret_cast<const QRgb*>(withDialog.constScanLine(y));
        for (int x = view.left(); x <= view.right(); ++x)
            differ += !dialogLeft(n, b, d, x) && ModelPixel(n[x]) != ModelPixel(b[x]);
    }
    TLook r;
    r.Gone = left * 1000 <= covered;
    r.Frame = differ * 200 > long(view.width()) * view.height();
    return r;
}

// The probe: a process of its own that only looks at the screen, so that
// what it sees is what reached the screen, not what the program believes it
// drew. Commands on its standard input, one a line:
//   before X Y W H   the view's rectangle: the screen now is the one before
//   dialog X Y W H   the rectangle of the dialog and what it popped up: the
//                    screen now, with the dialog on it
//   go T             Return was pressed at T (steady clock, ns): watches the
//                    screen until the view shows other model pixels than
//                    before, where the dialog no longer covers it
// It answers "ok" to the first two and "seen GONE FRAME" (milliseconds from
// T to the first picture without anything of the dialog and to the first
// with the model; -1 when not seen) or "none" after 30 s to the third. With
// MORVELAN_PROBE_PICTURES=DIR it keeps the pictures before, with the dialog,
// when the dialog was gone and with the model there.
int Probe(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QString keep = qEnvironmentVariable("MORVELAN_PROBE_PICTURES");
    int kept = 0;
    QImage before, withDialog;
    QRect view, dialog;
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string what;
        in >> what;
        if (what == "before") {
            view = ReadRect(in).intersected(screen);
            before = GrabScreen(screen);
            std::printf("ok\n");
        } else if (what == "dialog") {
            dialog = ReadRect(in).intersected(screen);
            withDialog = GrabScreen(screen);
            std::printf("ok\n");
        } else if (what == "go") {
            std::int64_t t0 = 0;
            in >> t0;
            double gone = -1, frame = -1;
            QImage goneImage;
            // Only what it looks at, and a pause between two pictures: the
            // program draws through the same display server.
            const QRect area = view | dialog;
            const std::int64_t limit = t0 + std::int64_t(30) * 1000000000;
            while (frame < 0 && SteadyNs() < limit) {
                const QImage now = GrabScreen(area);
                const double ms = double(SteadyNs() - t0) / 1e6;
                const TLook look = Look(now, area.topLeft(), before, withDialog, view, dialog);
                if (look.Gone && gone < 0) {
                    gone = ms;
                    goneImage = now;
                }
                if (!look.Frame) {
                    usleep(2000);
                    continue;
                }
                frame = ms;
                if (keep.isEmpty()) continue;
                ++kept;
                before.save(keep + QStringLiteral("/%1-before.png").arg(kept));
                withDialog.save(keep + QStringLiteral("/%1-dialog.png").arg(kept));
                if (!goneImage.isNull()) goneImage.save(keep + QStringLiteral("/%1-gone.png").arg(kept));
                now.save(keep + QStringLiteral("/%1-frame.png").arg(kept));
            }
            std::printf(frame < 0 ? "none\n" : "seen %.1f %.1f\n", gone, frame);
        } else if (what == "quit") {
            break;
        }
        std::fflush(stdout);
    }
    return 0;
}

// The probe seen from the program's side.
class TProbe {
public:
    explicit TProbe(const std::string& self)
    {
        int in[2], out[2];
        if (pipe(in) != 0) return;
        if (pipe(out) != 0) {
            close(in[0]);
            close(in[1]);
            return;
        }
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        posix_spawn_file_actions_addclose(&fa, in[1]);
        posix_spawn_file_actions_addclose(&fa, out[0]);
        const char* argv[] = {self.c_str(), "--probe", nullptr};
        if (posix_spawn(&pid_, self.c_str(), &fa, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&fa);
        close(in[0]);
        close(out[1]);
        to_ = in[1];
        from_ = out[0];
    }
    ~TProbe()
    {
        if (to_ >= 0) {
            Send("quit");
            close(to_);
        }
        if (from_ >= 0) close(from_);
        if (pid_) waitpid(pid_, nullptr, 0);
    }
    TProbe(const TProbe&) = delete;
    TProbe& operator=(const TProbe&) = delete;

    bool Send(const std::string& line)
    {
        const std::string l = line + "\n";
        return pid_ && write(to_, l.data(), l.size()) == ssize_t(l.size());
    }
    bool Send(const char* what, const QRect& r)
    {
        char l[96];
        std::snprintf(l, sizeof l, "%s %d %d %d %d", what, r.x(), r.y(), r.width(), r.height());
        return Send(std::string(l));
    }
    // Its next line; the program's events go on meanwhile, as in its own
    // loop. Empty after timeoutMs.
    std::string Reply(int timeoutMs)
    {
        QEventLoop loop;
        QSocketNotifier ready(from_, QSocketNotifier::Read);
        QObject::connect(&ready, &QSocketNotifier::activated, &loop, [&] {
            char buf[256];
            const ssize_t n = read(from_, buf, sizeof buf);
            if (n <= 0) return loop.quit();
            pending_.append(buf, std::size_t(n));
            if (pending_.find('\n') != std::string::npos) loop.quit();
        });
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        if (pending_.find('\n') == std::string::npos) loop.exec();
        const std::size_t nl = pending_.find('\n');
        if (nl == std::string::npos) return {};
        std::string line = pending_.substr(0, nl);
        pending_.erase(0, nl + 1);
        return line;
    }

private:
    pid_t pid_ = 0;
    int to_ = -1, from_ = -1;
    std::string pending_;
};

struct TSeen {
    double Gone = -1, Frame = -1;
};

// A user opening `file` through the toolbar button and the open dialog:
// the name typed into the dialog's name box, then Return.
std::optional<TSeen> ThroughDialog(ui::TForm1& form, TProbe& probe, const std::string& file)
{
    const QRect view(form.SceneViewer->mapToGlobal(QPoint(0, 0)), form.SceneViewer->size());
    if (!probe.Send("before", view) || probe.Reply(5000) != "ok") return std::nullopt;
    bool typed = false, pressed = false;
    QTimer user;
    user.setInterval(10);
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto* fd = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!fd || !fd->isVisible() || typed) return;
        typed = true;
        user.stop();
        auto* edit = fd->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!edit) {
            std::fprintf(stderr, "not Qt's own dialog\n");
            fd->reject();
            return;
        }
        // Looked at, the name typed, the list of names it offers seen.
        if (!QTest::qWaitForWindowExposed(fd)) std::fprintf(stderr, "the dialog was not shown\n");
        QTest::qWait(300);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromStdString(file));
        QTest::qWait(300);
        QRect covered = fd->frameGeometry();
        if (QWidget* popup = QApplication::activePopupWidget()) covered |= popup->frameGeometry();
        if (!probe.Send("dialog", covered) || probe.Reply(5000) != "ok") {
            fd->reject();
            return;
        }
        pressed = probe.Send("go " + std::to_string(SteadyNs()));
        QTest::keyClick(edit, Qt::Key_Return);
    });
    user.start();
    QTest::mouseClick(form.TB_OtevriSTL, Qt::LeftButton);
    user.stop();
    if (!pressed) return std::nullopt;
    TSeen seen;
    const std::string reply = probe.Reply(40000);
    if (std::sscanf(reply.c_str(), "seen %lf %lf", &seen.Gone, &seen.Frame) != 2) return std::nullopt;
    return seen;
}

// The child's part: a fresh window with its real dialogs, a model opened
// through the dialog, then another one beside it.
int OpenThroughDialog(int argc, char** argv, const std::string& first, const std::string& later)
{
    ui::InitializeUnits();
    QApplication app(argc, argv);
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return 1;
    TProbe probe(self);
    ui::TForm1* form = ui::CreateForms({});
    form->showMaximized();
    while (form->SceneViewer->FramesRendered() == 0) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QTest::qWait(300);
    std::vector<TSeen> seen;
    for (const std::string& file : {first, later}) {
        const std::optional<TSeen> s = ThroughDialog(*form, probe, file);
        if (!s) break;
        seen.push_back(*s);
        QTest::qWait(300);
    }
    if (seen.size() == 2)
        std::printf("dialog %.1f %.1f %.1f %.1f\n", seen[0].Gone, seen[0].Frame, seen[1].Gone, seen[1].Frame);
    std::fflush(stdout);
    form->close();
    QApplication::processEvents();
    return 0;
}

// Runs, their range and median, and how many took at most 600 ms; a
// negative run was not seen.
void Within(const char* what, const std::vector<double>& runs)
{
    std::printf("%s:", what);
    for (double r : runs) std::printf(" %.0f", r);
    if (runs.empty()) {
        std::printf(" none\n");
        return;
    }
    const auto [lo, hi] = std::minmax_element(runs.begin(), runs.end());
    const auto within = std::count_if(runs.begin(), runs.end(), [](double r) { return r >= 0 && r <= 600; });
    std::printf(" ms; %.0f-%.0f, median %.0f ms, %ld of %zu within 0.6 s\n", *lo, *hi, Median(runs), long(within),
                runs.size());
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
    if (argc == 4 && std::strcmp(argv[1], "--dialog") == 0) return OpenThroughDialog(argc, argv, argv[2], argv[3]);
    if (argc == 2 && std::strcmp(argv[1], "--probe") == 0) return Probe(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::string exe = argc > 2 ? argv[2] : MORVELAN_EXE;
    QTemporaryDir tmp;
    const QString dir = argc > 3 ? QString::fromLocal8Bit(argv[3]) : tmp.path();
    qputenv("XDG_CONFIG_HOME", (dir + "/config").toUtf8());
    qputenv("MORVELAN_FRAME_TIMES", "quit");
    std::string file, beside;
    {
        // The settings the first start leaves behind when its window closes.
        ui::InitializeUnits();
        QApplication app(argc, argv);
        ui::TForm1* form = ui::CreateForms({}, std::make_unique<TBenchDialogs>(true));
        form->close();
        QApplication::processEvents();
        file = WriteSphere(dir);
        // Beside it, so that the view framed on it shows other model pixels.
        beside = bench::WriteStl(core::generatory::Koule(170, 100, 25, 25, 500, 1000),
                                 (dir + "/koule_vedle.stl").toStdString());
    }
    std::vector<double> empty, emptyInside, model, modelInside, first, later;
    std::vector<double> firstGone, firstSeen, laterGone, laterSeen;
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
        const bool dialog =
            len > 0 && Start(selfPath, {"--dialog", file, beside}, [&](const std::string& line, double) {
                double g1 = 0, f1 = 0, g2 = 0, f2 = 0;
                if (std::sscanf(line.c_str(), "dialog %lf %lf %lf %lf", &g1, &f1, &g2, &f2) != 4) return false;
                firstGone.push_back(g1);
                firstSeen.push_back(f1);
                laterGone.push_back(g2);
                laterSeen.push_back(f2);
                return true;
            });
        if (!dialog) std::fprintf(stderr, "open through the dialog %d: no frame seen\n", run);
    }
    char inside[96];
    std::snprintf(inside, sizeof inside, " (%.0f ms from the program's entry)", Median(emptyInside));
    Report("program start to the empty window's first frame", empty, inside);
    std::snprintf(inside, sizeof inside, " (%.0f ms from the program's entry)", Median(modelInside));
    Report("program start with the 1M sphere to the frame that shows it", model, inside);
    Report("open to first frame of the 1M sphere, first model of the session", first);
    Report("open to first frame of the 1M sphere, a later model", later);
    Within("through the dialog, Return to the 1M sphere on the screen, first model", firstSeen);
    Within("  and to the dialog off the screen", firstGone);
    Within("through the dialog, Return to the 1M sphere on the screen, a later model", laterSeen);
    Within("  and to the dialog off the screen", laterGone);
    return 0;
}
