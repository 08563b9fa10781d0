/*
 * Runs qm-view from arguments to exit status. Run parses the options, reads the files into
 * outcome_, reports the notes and lists the runs, then hands over to Chart when an SVG path was
 * given and to Browse otherwise. Both rely on Run having made sure that there is at least one run,
 * and both count run numbers from 1 as the list does. Each fault is said in words before its
 * status is returned.
 */
#include "view/view_program.h"

#include <algorithm>

#include "app/toolkit/toolkit.h"
#include "fmt/file_layer.h"
#include "view/browse_panel.h"
#include "view/chart_path.h"
#include "view/run_reader.h"
#include "view/svg_chart.h"
#include "view/view_options.h"
#include "view/view_text.h"

#ifndef QM_VERSION
#error "QM_VERSION is the project's version, given by the build"
#endif

namespace view {
namespace {

// The limit of 8 channels is spelled out here and in Browse's message, while the check itself uses
// MAX_SHOWN, so a change to the limit has to reach all three.
constexpr std::string_view HELP =
    "qm-view: the readings of live acquisition's data files, a run at a time.\n"
    "\n"
    "Reads the data files named and the .PRN files of the directories named,\n"
    "gathers their readings into runs (files that follow each other, across\n"
    "midnight too) and lists the runs found.  Files that are no data files and\n"
    "lines that do not read are named on standard error and left out; failed\n"
    "readings are gaps.  The data files are only read, never written.\n"
    "Without --svg, on a terminal, it then shows a run to browse: up to 8\n"
    "channels, Left/Right the cursor, PgUp/PgDn scroll, + and - zoom, s saves\n"
    "the view as SVG, Esc leaves.\n"
    "\n"
    "  --svg OUT.svg     draw a chart of the runs into OUT.svg\n"
    "  --channels LIST   the channels to draw: 1,2,5 or 1-8,31 (default: all;\n"
    "                    on the terminal at most 8, default the first 8)\n"
    "  --from TIME       the chart starts at TIME: HH:MM[:SS], the first such\n"
    "                    moment of the runs, or \"MM-DD-YYYY HH:MM:SS\"\n"
    "  --to TIME         the chart ends at TIME (HH:MM[:SS]: the first such\n"
    "                    moment after the start)\n"
    "  --run N           draw only run N of the list (default: every run);\n"
    "                    on the terminal, the run shown first\n"
    "  --help            this text\n"
    "  --version         the program's version\n"
    "\n"
    "Exit status: 0 done; 1 a file could not be read, no reading was found or\n"
    "the chart could not be written; 64 a fault in the command line.\n";

// Serves a single run of the program. It borrows the arguments and the console, which must outlive
// it, and owns the runs read; the pointers Chart collects lead into outcome_, so its runs must
// stay unchanged while a chart is drawn.
class Program {
 public:
  Program(std::span<const std::string> args, const ViewConsole& console) : args_(args), console_(console) {}

  int Run() {
    std::string error;
    if (ParseViewOptions(args_, options_, error) != 0) return Usage(error);
    if (options_.help) {
      console_.out(std::string(USAGE) + "\n\n" + std::string(HELP));
      return VIEW_OK;
    }
    if (options_.version) {
      console_.out("qm-view " QM_VERSION "\n");
      return VIEW_OK;
    }
    // Refused before anything is read, so the answer does not depend on which files exist.
    if (EndsWithPrn(options_.svgPath)) {
      return Usage("--svg " + options_.svgPath + ": a chart is never written to a .PRN file (the data files' name)");
    }
    outcome_ = ReadRuns(options_.paths);
    // Notes are said before the fault check, so the user sees what went wrong with the files even
    // when the program then stops without a list.
    for (const ReadNote& note : outcome_.notes) Say(note.text);
    if (outcome_.Faults()) return VIEW_FAILED;
    if (outcome_.runs.empty()) {
      Say(outcome_.dataFiles == 0 ? "no data file found" : "no reading found in the data files");
      return VIEW_FAILED;
    }
    for (size_t r = 0; r < outcome_.runs.size(); ++r) {
      console_.out(RunSummary(outcome_.runs[r], static_cast<int>(r + 1)) + "\n");
    }
    if (options_.svgPath.empty()) return Browse();
    return Chart();
  }

 private:
  int Usage(const std::string& error) {
    console_.err("qm-view: " + error + "\n" + std::string(USAGE) + "\n");
    return VIEW_USAGE;
  }

  void Say(const std::string& text) { console_.err("qm-view: " + text + "\n"); }

  int Chart() {
    std::vector<const DataRun*> scope;
    if (options_.run > 0) {
      if (static_cast<size_t>(options_.run) > outcome_.runs.size()) return NoSuchRun();
      scope.push_back(&outcome_.runs[static_cast<size_t>(options_.run - 1)]);
    } else {
      for (const DataRun& run : outcome_.runs) scope.push_back(&run);
    }
    // Runs are in time order, so the first in scope gives the start; front() relies on a run
    // holding at least one reading.
    const int64_t first = scope.front()->times.front();
    int64_t last = first;
    // The latest end is sought over all runs in scope instead of being taken from the last one.
    for (const DataRun* run : scope) last = std::max(last, run->times.back());

    ChartRequest request;
    request.from = options_.from.given ? ResolveTime(options_.from, first) : first;
    // The end counts from the resolved start, not from the first reading: with runs starting at
    // 20:00, --from 22:00 --to 02:00 ends on the next morning.
    request.to = options_.to.given ? ResolveTime(options_.to, request.from) : last;
    // Equal times are refused as well when the user gave either one. Otherwise only a single
    // moment t can get here, and it becomes t - 1 to t + 1, because a chart needs an end after its
    // start.
    if (request.to <= request.from) {
      if (options_.from.given || options_.to.given) {
        Say("the chart would end (" + StampText(request.to) + ") before it starts (" + StampText(request.from) + ")");
        return VIEW_FAILED;
      }
      --request.from;  // one reading: a second either side
      ++request.to;
    }
    std::vector<int16_t> recorded;
    for (const DataRun* run : scope) {
      // Looks for a reading inside the span, not just an overlap: a run with readings at 10 and
      // 100 is left out of a chart from 20 to 50, since the search lands on 100.
      const auto begin = std::lower_bound(run->times.begin(), run->times.end(), request.from);
      if (begin == run->times.end() || *begin > request.to) continue;
      request.runs.push_back(run);
      // Only runs that are drawn add their channels, so a channel recorded solely outside the span
      // is reported as missing below.
      recorded.insert(recorded.end(), run->channels.begin(), run->channels.end());
    }
    if (request.runs.empty()) {
      Say("no reading from " + StampText(request.from) + " to " + StampText(request.to));
      return VIEW_FAILED;
    }
    // Sorted and without repeats, as the binary search below and the rising order of
    // ChartRequest's channels require. A list from the command line already has that order from
    // ParseChannelList.
    std::sort(recorded.begin(), recorded.end());
    recorded.erase(std::unique(recorded.begin(), recorded.end()), recorded.end());
    request.channels = options_.channels.empty() ? recorded : options_.channels;
    for (int16_t channel : request.channels) {
      if (!std::binary_search(recorded.begin(), recorded.end(), channel)) {
        Say(Text("channel %d was not recorded from ", channel) + StampText(request.from) + " to " +
            StampText(request.to) + " (the channels are " + ChannelListText(recorded) + ")");
        return VIEW_FAILED;
      }
    }
    // Reached with an empty list only when none was asked for and the runs hold none; a channel
    // asked for would have failed in the loop above.
    if (request.channels.empty()) {
      Say("the data files record no channel");
      return VIEW_FAILED;
    }
    const std::string& path = options_.svgPath;
    // The .PRN test in Run goes by the name alone; this one compares against what was really read,
    // whatever its name.
    if (IsFileRead(path, outcome_)) {
      Say(path + " is one of the files read; the chart is not written over it");
      return VIEW_FAILED;
    }
    if (WriteSvgFile(path, SvgChart(request)) != 0) {
      Say("cannot write the chart to " + path);
      return VIEW_FAILED;
    }
    console_.out("chart of channels " + ChannelListText(request.channels) + " from " + StampText(request.from) +
                 " to " + StampText(request.to) + " written to " + path + "\n");
    return VIEW_OK;
  }

  // Browsing on the terminal: the run, channels and span the command line
  // asks for, checked before the terminal is taken.
  int Browse() {
    // Not a failure: the list has already been printed, so the status stays VIEW_OK.
    if (!console_.terminal) {
      Say("browsing the runs needs a terminal (standard output is none): they are only listed");
      return VIEW_OK;
    }
    BrowseStart start;
    if (options_.run > 0 && static_cast<size_t>(options_.run) > outcome_.runs.size()) return NoSuchRun();
    const bool span = options_.from.given || options_.to.given;
    start.run = options_.run > 0 ? static_cast<size_t>(options_.run - 1) : 0;
    // Times of day count from the start of the run asked for, else of the
    // runs, as for a chart.
    const int64_t base = outcome_.runs[start.run].times.front();
    const int64_t from = options_.from.given ? ResolveTime(options_.from, base) : base;
    if (options_.run == 0 && span) {
      // The first run with readings in the span asked for.
      for (size_t r = outcome_.runs.size(); r-- > 0;) {
        const DataRun& run = outcome_.runs[r];
        const int64_t to = options_.to.given ? ResolveTime(options_.to, from) : run.times.back();
        if (from <= run.times.back() && to >= run.times.front()) start.run = r;
      }
    }
    const DataRun& run = outcome_.runs[start.run];
    if (span) {
      // Worked out again for the run chosen, because without --to the end is that run's own last
      // reading.
      const int64_t to = options_.to.given ? ResolveTime(options_.to, from) : run.times.back();
      if (to <= from) {
        Say("the span would end (" + StampText(to) + ") before it starts (" + StampText(from) + ")");
        return VIEW_FAILED;
      }
      // Browsing shows one run, so the span must touch this one; with --run the search above was
      // skipped and nothing has checked it yet.
      if (to < run.times.front() || from > run.times.back()) {
        Say(Text("no reading of run %d[b4] from ", static_cast<int32_t>(start.run + 1)) + StampText(from) + " to " +
            StampText(to));
        return VIEW_FAILED;
      }
      start.span = true;
      start.from = static_cast<double>(from);
      start.to = static_cast<double>(to);
    }
    if (options_.channels.size() > MAX_SHOWN) {
      Say("--channels " + ChannelListText(options_.channels) + ": the terminal shows at most 8 channels at once");
      return VIEW_FAILED;
    }
    // Checked against the chosen run alone, unlike Chart, which accepts a channel that any drawn
    // run has.
    for (int16_t channel : options_.channels) {
      if (run.Column(channel) >= 0) continue;
      Say(Text("channel %d was not recorded in run %d[b4] (its channels are ", channel,
               static_cast<int32_t>(start.run + 1)) +
          ChannelListText(run.channels) + ")");
      return VIEW_FAILED;
    }
    start.channels = options_.channels;
    // The routine captures this function's locals by reference, so it has to finish within this
    // call. Everything the command line can get wrong has been reported by now, before the toolkit
    // takes the screen.
    return console_.terminal([&] {
      // When opening fails there is nothing to close, so this path returns without ToolkitClose.
      if (ToolkitOpen() != 0) {
        Say("the terminal cannot be driven for browsing: standard input and output must be a terminal of at least "
            "80 x 24 that can position the cursor");
        return VIEW_FAILED;
      }
      // The status is kept in a variable so that the toolkit is closed after a failed browse too.
      const int status = BrowseRuns(outcome_, start) == 0 ? VIEW_OK : VIEW_FAILED;
      ToolkitClose();
      return status;
    });
  }

  // Shared by Chart and Browse. Run has ruled out an empty list, so the wording only has to tell
  // one run from several.
  int NoSuchRun() {
    Say(Text("--run %d[b4]: there ", options_.run) +
        (outcome_.runs.size() == 1 ? std::string("is one run") : Text("are %d[b4] runs", RunCount())));
    return VIEW_FAILED;
  }

  int32_t RunCount() const { return static_cast<int32_t>(outcome_.runs.size()); }

  std::span<const std::string> args_;
  // Held by reference: the console's functions are called throughout the run and are not copied.
  const ViewConsole& console_;
  ViewOptions options_;
  ReadOutcome outcome_;
};

}  // namespace

// The Program is a temporary that lives until Run returns, so the borrowed arguments and console
// need to last only for this call.
int ViewProgram(std::span<const std::string> args, const ViewConsole& console) {
  return Program(args, console).Run();
}

}  // namespace view
