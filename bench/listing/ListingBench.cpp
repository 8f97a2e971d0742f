// The G-code listing with 1,000,000 and 3,000,000 lines written by the
// printer G-code writer: assigning and showing, memory, a jump with the
// highlight, a keystroke anywhere, reading lines by index. Medians.
// Run under Xvfb: xvfb-run -a -s "-screen 0 1280x800x24" build/bench/bench_listing [lines...]
#include "../gcode/KouleKruhy.h"
#include "workbench/core/GKod.h"
#include "workbench/ui/Listing.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <unistd.h>

using namespace core;

namespace {

// Nodes per circle scale with the wanted line count, at least 4. For example, 1,000,000 gives 2000
// nodes, as in the G-code benchmark. The actual line count is only near the target.
std::string Listing(int lines)
{
    const TTiskPar P = bench::Parametry(true, false);
    const TGKodZdroj zdroj{{"G28", "M104 S200"}, {"M30"}, "PLA", "koule.stl"};
    return GenerujGKod(bench::KouleKruhy(std::max(4, lines / 500)), P, zdroj).Text;
}

// The second field of /proc/self/statm is resident pages; times the page size it gives bytes, here
// in millions.
double RssMB()
{
    std::ifstream f("/proc/self/statm");
    long size = 0, rss = 0;
    f >> size >> rss;
    return double(rss) * double(sysconf(_SC_PAGESIZE)) / 1e6;
}

// Takes its argument by value and sorts it. For an even count it picks the upper middle element;
// an empty vector gives 0.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// processEvents lets pending layout and resize work run. The two repaints then draw the text area
// and the gutter now, so the timings include painting.
void Shown(ui::TListing& l)
{
    QApplication::processEvents();
    l.viewport()->repaint();
    l.Gutter()->repaint();
}

void Run(int target)
{
    std::string text = Listing(target);
    const std::size_t bytes = text.size();
    ui::TListing l;
    QFont f(QStringLiteral("DejaVu Sans Mono"));
    f.setPixelSize(13);
    l.setFont(f);
    l.resize(900, 165);
    int mindex = -1;
    // Marks line mindex + 1 white on blue; the jump loop moves mindex and then has the colours
    // refreshed.
    l.OnSpecialLineColors = [&](ui::TListing*, int line, bool& special, QColor& fg, QColor& bg) {
        if (line == mindex + 1) {
            special = true;
            fg = QColor(255, 255, 255);
            bg = QColor(0, 0, 255);
        }
    };
    l.show();
    (void)QTest::qWaitForWindowExposed(&l);
    Shown(l);

    QElapsedTimer t;
    // Memory from the first run only: later ones reuse what the allocator kept.
    std::vector<double> assign;
    double memory = 0;
    for (int run = 0; run < 5; ++run) {
        // Clearing first means every run assigns into an empty listing, not over the previous
        // text.
        l.Clear();
        Shown(l);
        const double base = RssMB();
        // The copy is made before the timer starts, so only the move into the listing and the
        // drawing are measured.
        std::string copy = text;  // the generator's fresh buffer
        t.start();
        l.SetText(std::move(copy));
        Shown(l);
        assign.push_back(double(t.nsecsElapsed()) / 1e6);
        // Resident growth per MB of text. For example, 60 MB of text raising resident memory by 90
        // MB gives 1.5.
        if (run == 0) memory = (RssMB() - base) / (double(bytes) / 1e6);
    }
    const int lines = l.LineCount();

    std::mt19937 rng(11);
    std::vector<double> jump;
    for (int k = 0; k < 100; ++k) {
        const int i = int(rng() % unsigned(lines));
        t.start();
        mindex = i;
        // Keeps three lines above the target when possible; the first three lines clamp the top to
        // 0.
        l.SetTopLine(std::max(0, i - 3));
        l.RefreshLineColors();
        l.viewport()->repaint();
        l.Gutter()->repaint();
        jump.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    mindex = -1;

    // Keystrokes at random places, the last ones near the end.
    std::vector<double> key, keyEnd;
    l.setFocus();
    for (int k = 0; k < 60; ++k) {
        // The first 40 keystrokes land anywhere; the last 20 land within 50 lines of the end
        // (lines - 1 down to lines - 50).
        const int i = k < 40 ? int(rng() % unsigned(lines)) : lines - 1 - int(rng() % 50);
        // An empty selection at column 3 places the caret there before the key is sent.
        l.SetSelection({std::size_t(i), 3}, {std::size_t(i), 3});
        Shown(l);
        // X inserts, Backspace removes it, and Return splits the line. Each cycle of three adds a
        // line, so indices from lines stay valid.
        const Qt::Key keys[] = {Qt::Key_X, Qt::Key_Backspace, Qt::Key_Return};
        t.start();
        QTest::keyClick(&l, keys[k % 3]);
        l.viewport()->repaint();
        l.Gutter()->repaint();
        (k < 40 ? key : keyEnd).push_back(double(t.nsecsElapsed()) / 1e6);
    }

    const int reads = 2000000;
    std::vector<int> idx(reads);
    // Uses the current count, which the Return keystrokes have raised. Indices are drawn before
    // timing, so the generator is not measured.
    for (int& i : idx) i = int(rng() % unsigned(l.LineCount()));
    t.start();
    qsizetype sum = 0;
    // The length sums are printed, so the reads cannot be dropped as unused.
    for (int i : idx) sum += l.Line(i).size();
    const double readQ = double(t.nsecsElapsed()) / reads;
    t.start();
    std::size_t sum8 = 0;
    for (int i : idx) sum8 += l.LineUtf8(i).size();
    const double read8 = double(t.nsecsElapsed()) / reads;

    std::printf("%d lines, %.1f MB of text: assigned and shown %.1f ms; memory %.3f x the text; "
                "jump with highlight %.2f ms; keystroke %.2f ms (max %.2f), near the end %.2f ms (max %.2f); "
                "Line(i) %.0f ns, LineUtf8(i) %.0f ns [%lld %zu]\n",
                lines, double(bytes) / 1e6, Median(assign), memory, Median(jump), Median(key),
                *std::max_element(key.begin(), key.end()), Median(keyEnd),
                *std::max_element(keyEnd.begin(), keyEnd.end()), readQ, read8, (long long)sum, sum8);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty()) sizes = {1000000, 3000000};
    // Each size builds its own text and listing widget, one after another.
    for (int n : sizes) Run(n);
    return 0;
}
