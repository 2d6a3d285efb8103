// Types into a 100 KB entry in the writer, one key every 15 ms through its Qt widget, while a
// 1 ms timer on the GUI thread records the longest gap between its ticks. Each round types once
// with the writer's edits going to a draft keeper that writes the draft 50 ms after a change
// (ten times as often as the program does) and once with no keeper, the baseline; the longest
// gap of each is reported, with the time one draft write takes. Then the same typing with the
// subject and entry spell-checked (en_US), against the same with checking switched off, and a
// paste of 100 KB of distinct words checked on the spell checker's worker, with the memory the
// loaded dictionary takes. Runs on Qt's offscreen platform unless QT_QPA_PLATFORM says
// otherwise.
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>

#include "BApplication.h"
#include "BAutolock.h"
#include "BTextControl.h"
#include "BTextView.h"
#include "DLWriter.h"
#include "DraftKeeper.h"
#include "GuiBenchmarkMain.h"
#include "GuiThread.h"
#include "OS.h"
#include "SpellChecker.h"
#include "TickRecorder.h"
#include "ViewWidget.h"
#include "WindowSnapshot.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kEntryBytes = 100 * 1024;
constexpr int kKeys = 200;
constexpr bigtime_t kKeyInterval = 15000;
constexpr int kRounds = 3;

// Types kKeys letters at the end of the entry and returns the GUI thread's longest gap meanwhile.
double TypeAndMeasure(TickRecorder* recorder, DLWriter* writer, DraftKeeper* keeper) {
    GuiThread::Call([widget = writer->EntryView()->_Widget()] {
        QTest::keyClick(widget->Content(), Qt::Key_End, Qt::ControlModifier);
    });
    GuiThread::Call([recorder] { recorder->Reset(); });
    for (int i = 0; i < kKeys; i++) {
        GuiThread::Post([widget = writer->EntryView()->_Widget()] {
            QTest::keyClick(widget->Content(), Qt::Key_A);
        });
        snooze(kKeyInterval);
    }
    // The last edits reach the window and the keeper before the measurement ends.
    GuiThread::Call([] {});
    { BAutolock lock(writer); }
    if (keeper != nullptr) keeper->Flush();
    snooze(100000);
    return GuiThread::Call([recorder] { return recorder->longestMs; });
}

void SetListener(DLWriter* writer, DraftKeeper* keeper) {
    BAutolock lock(writer);
    if (keeper == nullptr)
        writer->SetEditListener(nullptr);
    else
        writer->SetEditListener(
            [keeper](const char* subject, const char* text) { keeper->SetEntry(subject, text); });
}

// The process's resident memory, in MiB.
double ResidentMiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// 100 KB of the dictionary's own words in its order, every tenth with two letters swapped, in
// lines of about 60 characters: what a long paste brings, few words twice.
std::vector<std::u16string> PastedLines() {
    std::ifstream dic("/usr/share/hunspell/en_US.dic");
    std::string line, paragraph;
    std::getline(dic, line);
    std::vector<std::u16string> lines;
    size_t bytes = 0;
    for (int count = 0; bytes < kEntryBytes && std::getline(dic, line); count++) {
        std::string word = line.substr(0, line.find('/'));
        if (count % 10 == 0 && word.size() > 3) std::swap(word[1], word[2]);
        paragraph += word + " ";
        if (paragraph.size() >= 60) {
            bytes += paragraph.size() + 1;
            lines.emplace_back(paragraph.begin(), paragraph.end());
            paragraph.clear();
        }
    }
    return lines;
}

// Checks every line at once, as a paste into the entry asks, and returns the milliseconds from
// the first request to the last answer.
double CheckPaste(SpellChecker* checker, const std::vector<std::u16string>& lines,
                  size_t* misspelt) {
    std::mutex mutex;
    std::promise<void> done;
    size_t answered = 0;
    *misspelt = 0;
    const Clock::time_point start = Clock::now();
    for (size_t i = 0; i < lines.size(); i++)
        checker->Check(i, lines[i], [&](SpellCheckResult result) {
            std::lock_guard lock(mutex);
            *misspelt += result.misspelt.size();
            if (++answered == lines.size()) done.set_value();
        });
    done.get_future().wait();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Typing with the writer's texts spell-checked, against the same with checking off; 0 when the
// goals were met.
int MeasureSpelling(TickRecorder* recorder, DLWriter* writer) {
    const double before = ResidentMiB();
    auto checker = std::make_shared<SpellChecker>(DictionaryFolders(), "");
    checker->SetLanguage("en_US");
    checker->SetEnabled(true);
    size_t misspelt = 0;
    const std::vector<std::u16string> lines = PastedLines();
    const double cold = CheckPaste(checker.get(), {u"warming"}, &misspelt);
    const double loaded = ResidentMiB();
    const double paste = CheckPaste(checker.get(), lines, &misspelt);
    writer->SetSpellChecking(checker);
    double on = 0, off = 0;
    for (int round = 0; round < kRounds; round++) {
        checker->SetEnabled(true);
        on = std::max(on, TypeAndMeasure(recorder, writer, nullptr));
        checker->SetEnabled(false);
        off = std::max(off, TypeAndMeasure(recorder, writer, nullptr));
    }
    writer->SetSpellChecking(nullptr);
    printf("dictionary load and first word:        %.1f ms\n", cold);
    printf("memory with en_US loaded:              %.1f MiB more (%.1f MiB in all)\n",
           loaded - before, loaded);
    printf("paste of %zu lines checked on the worker: %.1f ms, %zu misspelt\n", lines.size(), paste,
           misspelt);
    printf("GUI thread longest gap, checking off:  %.2f ms\n", off);
    printf("GUI thread longest gap, checking on:   %.2f ms (%.2f x checking off)\n", on,
           off > 0 ? on / off : 0);
    const bool met = on <= 16 && paste <= 100;
    printf("goal: no stall over 16 ms, paste within 100 ms: %s\n", met ? "met" : "missed");
    return met ? 0 : 1;
}

void Run(int* result) {
    const std::string folder =
        std::filesystem::temp_directory_path() / ("qb-typing-bench-" + std::to_string(getpid()));
    DraftKeeper keeper(DraftStore(folder), std::chrono::milliseconds(50), nullptr);
    Draft none;
    keeper.Open("bench", &none);

    auto* writer = new DLWriter;
    std::string entry;
    while (entry.size() < kEntryBytes) entry += "A line of a long entry, typed earlier today.\n";
    {
        BAutolock lock(writer);
        writer->SubjectField()->SetText("A long entry");
        writer->EntryView()->SetText(entry.c_str());
    }
    writer->Show();
    WindowSnapshot::SavePng(writer, "/dev/null");

    // One draft write alone, for scale.
    Draft draft;
    draft.subject = "A long entry";
    draft.text = entry;
    DraftStore store(folder);
    const Clock::time_point writeStart = Clock::now();
    constexpr int kWrites = 20;
    for (int i = 0; i < kWrites; i++) store.Write("alone", draft);
    const double writeMs =
        std::chrono::duration<double, std::milli>(Clock::now() - writeStart).count() / kWrites;

    auto* recorder = GuiThread::Call([] {
        auto* made = new TickRecorder;
        made->Start();
        return made;
    });
    // A first run unmeasured: Qt lays the long text out once.
    TypeAndMeasure(recorder, writer, nullptr);
    double baseline = 0, drafts = 0;
    for (int round = 0; round < kRounds; round++) {
        SetListener(writer, nullptr);
        baseline = std::max(baseline, TypeAndMeasure(recorder, writer, nullptr));
        SetListener(writer, &keeper);
        drafts = std::max(drafts, TypeAndMeasure(recorder, writer, &keeper));
    }
    SetListener(writer, nullptr);
    Draft written;
    std::string aside;
    const bool whole =
        store.Read("bench", &written, &aside) == B_OK && written.text.size() >= kEntryBytes + kKeys;

    printf("entry: %zu bytes, %d keys a run, one every %.0f ms, %d rounds\n", entry.size(), kKeys,
           kKeyInterval / 1000.0, kRounds);
    printf("one draft write (%zu bytes, flushed): %.2f ms\n", DraftStore::Encode(draft).size(),
           writeMs);
    printf("GUI thread longest gap, no drafts:     %.2f ms\n", baseline);
    printf("GUI thread longest gap, drafts kept:   %.2f ms (%.2f x the baseline)\n", drafts,
           baseline > 0 ? drafts / baseline : 0);
    printf("last draft on disk whole:              %s\n", whole ? "yes" : "no");
    const bool met = whole && drafts <= 16;
    printf("goal: no stall over 16 ms:             %s\n", met ? "met" : "missed");
    *result = met ? 0 : 1;
    if (MeasureSpelling(recorder, writer) != 0) *result = 1;

    GuiThread::Call([recorder] { delete recorder; });
    writer->Lock();
    writer->Quit();
    std::filesystem::remove_all(folder);
}

}  // namespace

int main() {
    return RunGuiBenchmark("application/x-vnd.qb-typing-bench", [] {
        int result = 1;
        Run(&result);
        return result;
    });
}
