// The drawing layer beside the same work done directly with QPainter: filling
// and blitting a 1920 x 1080 back buffer, and drawing 1,000 short text runs.
// Compare each Gdi* figure with its Qt* twin; the layer aims to stay within
// 1.3 times the direct figure.
#include "gdi.h"

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kRuns = 1000;

// A memory DC with its own bitmap, the GDI counterpart of the QImage in the Qt twins. Setup and
// teardown stay outside the measured loops, because each benchmark builds it before its first
// iteration.
struct BackBuffer {
    BackBuffer()
    {
        HDC screen = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
        dc = CreateCompatibleDC(screen);
        // Sized from the screen DC rather than from dc: under GDI rules a new memory DC holds a 1
        // x 1 monochrome bitmap, and a bitmap compatible with that would be monochrome too.
        bitmap = CreateCompatibleBitmap(screen, kWidth, kHeight);
        old = SelectObject(dc, bitmap);
        DeleteDC(screen);
    }
    ~BackBuffer()
    {
        // The first bitmap goes back in before the delete, since GDI does not delete a bitmap
        // properly while a DC still has it selected.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
};

void GdiFill(benchmark::State& state)
{
    BackBuffer buffer;
    // Two colours take turns (i++ & 1 gives 0, 1, 0, 1), so each fill changes the pixels the
    // previous one left. Creating the brushes here keeps their cost out of the timing.
    HBRUSH brushes[2] = { CreateSolidBrush(RGB(40, 80, 120)), CreateSolidBrush(RGB(200, 180, 20)) };
    RECT all { 0, 0, kWidth, kHeight };
    int i = 0;
    for (auto _ : state)
        FillRect(buffer.dc, &all, brushes[i++ & 1]);
    DeleteObject(brushes[0]);
    DeleteObject(brushes[1]);
}
BENCHMARK(GdiFill)->Unit(benchmark::kMicrosecond);

void QtFill(benchmark::State& state)
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    QColor colors[2] = { QColor(40, 80, 120), QColor(200, 180, 20) };
    int i = 0;
    for (auto _ : state) {
        // Built and ended in each iteration, so the figure includes QPainter's begin and end as
        // well as the fill.
        QPainter p(&image);
        p.fillRect(image.rect(), colors[i++ & 1]);
    }
}
BENCHMARK(QtFill)->Unit(benchmark::kMicrosecond);

void GdiBlit(benchmark::State& state)
{
    BackBuffer from, to;
    RECT all { 0, 0, kWidth, kHeight };
    FillRect(from.dc, &all, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    for (auto _ : state)
        BitBlt(to.dc, 0, 0, kWidth, kHeight, from.dc, 0, 0, SRCCOPY);
}
BENCHMARK(GdiBlit)->Unit(benchmark::kMicrosecond);

void QtBlit(benchmark::State& state)
{
    QImage from(kWidth, kHeight, QImage::Format_RGB32), to(kWidth, kHeight, QImage::Format_RGB32);
    from.fill(Qt::gray);
    for (auto _ : state) {
        QPainter p(&to);
        // Source mode replaces the target pixels without blending, which is what SRCCOPY does in
        // the GDI twin.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, from);
    }
}
BENCHMARK(QtBlit)->Unit(benchmark::kMicrosecond);

void GdiText(benchmark::State& state)
{
    BackBuffer buffer;
    // A negative height asks for a character height of 12 pixels without internal leading,
    // matching setPixelSize(12) in the Qt versions.
    HFONT font = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, ANTIALIASED_QUALITY, 0, "DejaVu Sans");
    SelectObject(buffer.dc, font);
    SetBkMode(buffer.dc, TRANSPARENT);
    std::string runs[10];
    for (int i = 0; i < 10; ++i)
        runs[i] = "IMG_" + std::to_string(4711 + i) + ".JPG";
    // The remainders spread the runs while keeping each start inside the buffer: x stays under
    // 1820 and y under 1060. Run 20, for example, starts at x = 1940 % 1820 = 120 and y = 620.
    for (auto _ : state)
        for (int i = 0; i < kRuns; ++i)
            TextOutA(buffer.dc, (i * 97) % (kWidth - 100), (i * 31) % (kHeight - 20), runs[i % 10].c_str(), int(runs[i % 10].size()));
    // Selecting a stock font releases ours from the DC, so that it can be deleted; stock objects
    // need no delete.
    SelectObject(buffer.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
}
BENCHMARK(GdiText)->Unit(benchmark::kMicrosecond);

void QtText(benchmark::State& state)
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    QString runs[10];
    for (int i = 0; i < 10; ++i)
        runs[i] = QStringLiteral("IMG_%1.JPG").arg(4711 + i);
    for (auto _ : state) {
        // One painter for each run, as a program drawing labels one call at a time would.
        for (int i = 0; i < kRuns; ++i) {
            QPainter p(&image);
            p.setFont(font);
            p.setPen(Qt::black);
            // QPainter places text by its baseline, TextOutA by default by its top edge; adding
            // the 12 pixel font size brings the two to roughly the same place.
            p.drawText(QPointF((i * 97) % (kWidth - 100), (i * 31) % (kHeight - 20) + 12), runs[i % 10]);
        }
    }
}
BENCHMARK(QtText)->Unit(benchmark::kMicrosecond);

void QtTextOnePainter(benchmark::State& state)
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    QString runs[10];
    for (int i = 0; i < 10; ++i)
        runs[i] = QStringLiteral("IMG_%1.JPG").arg(4711 + i);
    // Painter, font and pen are set up once for all 1,000 runs, so the gap to QtText shows what
    // the setup for each run costs.
    for (auto _ : state) {
        QPainter p(&image);
        p.setFont(font);
        p.setPen(Qt::black);
        for (int i = 0; i < kRuns; ++i)
            p.drawText(QPointF((i * 97) % (kWidth - 100), (i * 31) % (kHeight - 20) + 12), runs[i % 10]);
    }
}
BENCHMARK(QtTextOnePainter)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // Must come before the QGuiApplication, which picks its platform plugin while being
    // constructed. A value already set in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
