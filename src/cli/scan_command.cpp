// brindle-scan - the whole command once its options are read: pattern, inputs, records, diagnostics, summary, status
#include "cli/scan_command.h"

#include <sys/stat.h>

#include <memory>
#include <new>
#include <thread>

#include "cli/chunk_pipeline.h"
#include "cli/diagnostics.h"
#include "cli/explain.h"
#include "cli/input_source.h"
#include "cli/line_splitter.h"
#include "cli/output_sink.h"
#include "cli/progress_meter.h"

namespace brindle::cli {

namespace {

// Whether two descriptors lead to the same file (2>&1, or one terminal):
// then a diagnostic must come out between the records around it.
bool SameFile(int a, int b) noexcept {
  struct stat x {
  }, y{};
  return ::fstat(a, &x) == 0 && ::fstat(b, &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

unsigned Cores() noexcept {
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : n;
}

// What one worker thread uses line after line, on cache lines of its own.
struct alignas(64) WorkerState {
  WorkerState(const CommandPattern& plan, char decimal, char thousand) : Scanner(plan, decimal, thousand) {
    Values.resize(plan.Columns().size());
  }
  LineScanner Scanner;
  std::vector<FieldValue> Values;
};

// Where the table reader's line loop hands a chunk's lines: each matched
// line's record written, each unmatched one kept for its diagnostic.
class RecordSink final : public LineReader::Sink {
 public:
  RecordSink(WorkerState& state, const RecordWriter& writer, std::string_view bytes, ChunkOutput& output,
             std::uint64_t explainable)
      : state_(state), writer_(writer), bytes_(bytes), output_(output), explainable_(explainable) {}

  bool Matched(std::string_view) override {
    Begin();
    state_.Scanner.ReadAll(state_.Values);
    writer_.WriteRecord(state_.Values, output_.Records);
    return true;
  }
  bool Unmatched(std::string_view line, bool tooLong) override {
    Begin();
    StoppedLine stopped{line_ - 1,   static_cast<std::size_t>(line.data() - bytes_.data()),
                        line.size(), output_.Records.Size(),
                        tooLong,     {}};
    if (!tooLong) {
      stopped.Result.Stop = state_.Scanner.Reader().Stop(line);
      stopped.Result.Column = stopped.Result.Stop.column;
    }
    output_.Stopped.push_back(std::move(stopped));
    return true;
  }

 private:
  // Where each line's record would start, for the lines an explanation may come before.
  void Begin() {
    if (line_ < explainable_) output_.LineRecords.push_back(output_.Records.Size());
    ++line_;
  }

  WorkerState& state_;
  const RecordWriter& writer_;
  std::string_view bytes_;
  ChunkOutput& output_;
  std::uint64_t explainable_;
  std::uint64_t line_ = 0;
};

class ScanSession {
 public:
  ScanSession(const CommandPattern& plan, const ScanOptions& options, const OutputSink& out, const OutputSink& err)
      : plan_(plan),
        options_(options),
        out_(out),
        err_(err),
        writer_(options.Format),
        jobs_(options.Jobs == 0 ? Cores() : options.Jobs),
        interleave_(SameFile(out.Descriptor(), err.Descriptor())) {
    const char decimal = FormatSettings.DecimalSeparator, thousand = FormatSettings.ThousandSeparator;
    // One state per worker, and one for the explanations on this thread.
    for (unsigned k = 0; k <= jobs_; ++k) workers_.push_back(std::make_unique<WorkerState>(plan, decimal, thousand));
    pipeline_ =
        std::make_unique<ChunkPipeline>(jobs_, [this](unsigned worker, ChunkWork& work) { Scan(worker, work); });
  }

  int Run() {
    if (options_.Header) {
      std::vector<std::string> names;
      for (const Column& c : plan_.Columns()) names.push_back(c.Name);
      OutputBuffer header;
      writer_.WriteHeader(names, header);
      out_.Write(header.View());
    }
    if (options_.Files.empty()) {
      ScanInput("-");
    } else {
      for (const std::string& file : options_.Files) ScanInput(file);
    }
    if (!options_.Quiet) err_.Write(SummaryLine(lines_, matched_));
    // A failed input outranks unmatched lines. With no lines at all both counts are 0, which gives
    // StatusAllMatched.
    if (failed_) return StatusError;
    return lines_ == matched_ ? StatusAllMatched : StatusSomeNotMatched;
  }

 private:
  void Scan(unsigned worker, ChunkWork& work) {
    WorkerState& state = *workers_[worker];
    ChunkOutput& output = work.Output;
    if (work.Input.LineTooLong) {
      output.Stopped.push_back(StoppedLine{0, 0, 0, 0, true, {}});
      output.Lines = 1;
      return;
    }
    // The line loop leaves unscanned a line longer than the limit, which a
    // chunk read whole may hold without the input seeing it grow past it.
    RecordSink sink(state, writer_, work.Input.Bytes, output, options_.ExplainLines);
    const LineReader::Lines lines = state.Scanner.Reader().ReadLines(work.Input.Bytes, sink, options_.MaxLineBytes);
    output.Lines = lines.read;
    output.Matched = lines.matched;
  }

  void ScanInput(const std::string& path) {
    std::unique_ptr<InputSource> input;
    try {
      input = InputSource::Open(path, options_.MaxLineBytes);
    } catch (const InputError& e) {
      Fail(e.what());
      return;
    }
    ProgressMeter meter(err_, !options_.Quiet, input->Size().has_value(), input->Size().value_or(0));
    std::uint64_t linesBefore = 0;
    try {
      pipeline_->Run([&](Chunk& chunk) { return input->NextChunk(chunk, options_.ChunkBytes); },
                     [&](ChunkWork& work) { Emit(work, *input, meter, linesBefore); },
                     [&] { return input->WouldWait(); });
    } catch (const InputError& e) {
      meter.Clear();
      Fail(e.what());
    }
  }

  void Emit(ChunkWork& work, InputSource& input, ProgressMeter& meter, std::uint64_t& linesBefore) {
    const ChunkOutput& output = work.Output;
    const std::string_view bytes = work.Input.Bytes;
    const std::string_view records = output.Records.View();

    // Standard error gets, line by line, the explanation while they are due
    // and then the diagnostic, so its text is the same however the input
    // was cut into chunks; an explanation comes before its line's record.
    // With both streams on one file, the records go out between them.
    std::string text;
    std::size_t written = 0;  // of the records
    const auto reach = [&](std::size_t recordsOffset) {
      if (!interleave_) return;
      if (!text.empty()) meter.Clear();
      err_.Write(text);
      text.clear();
      out_.Write(records.substr(written, recordsOffset - written));
      written = recordsOffset;
    };
    std::uint64_t nextExplained = 0;  // the chunk's next line to explain
    std::size_t explainedAt = 0;      // and where it starts in the chunk's bytes
    const auto explainThrough = [&](std::uint64_t lineIndex) {
      if (work.Input.LineTooLong && explained_ < options_.ExplainLines && nextExplained == 0) {
        ++explained_;  // not scanned, so not explained; its diagnostic follows
        ++nextExplained;
      }
      for (; nextExplained <= lineIndex && explainedAt < bytes.size() && explained_ < options_.ExplainLines;
           ++nextExplained, ++explained_) {
        const std::string_view line = NextLine(bytes, explainedAt);
        reach(output.LineRecords[static_cast<std::size_t>(nextExplained)]);
        if (line.size() > options_.MaxLineBytes) continue;
        AppendExplanation(text, input.Name(), linesBefore + nextExplained + 1, line, workers_[jobs_]->Scanner);
      }
    };
    for (const StoppedLine& stopped : output.Stopped) {
      explainThrough(stopped.LineIndex);
      reach(stopped.RecordsOffset);
      if (stopped.TooLong) {
        AppendTooLongDiagnostic(text, input.Name(), linesBefore + stopped.LineIndex + 1, options_.MaxLineBytes);
      } else {
        AppendStopDiagnostic(text, input.Name(), linesBefore + stopped.LineIndex + 1,
                             bytes.substr(stopped.LineOffset, stopped.LineLength), stopped.Result, plan_);
      }
    }
    if (output.Lines != 0) explainThrough(output.Lines - 1);
    if (interleave_) {
      if (!text.empty()) meter.Clear();
      err_.Write(text);
      out_.Write(records.substr(written));
    } else {
      out_.Write(records);
      if (!text.empty()) meter.Clear();
      err_.Write(text);
    }

    linesBefore += output.Lines;
    lines_ += output.Lines;
    matched_ += output.Matched;
    meter.Update(work.Input.Offset + bytes.size() + work.Input.SkippedBytes);
  }

  void Fail(const std::string& message) {
    failed_ = true;
    err_.Write("brindle-scan: " + message + "\n");
  }

  const CommandPattern& plan_;
  const ScanOptions& options_;
  const OutputSink& out_;
  const OutputSink& err_;
  RecordWriter writer_;
  unsigned jobs_;
  bool interleave_;
  std::vector<std::unique_ptr<WorkerState>> workers_;
  // Declared after workers_ and so destroyed before it, because the callback it holds uses those
  // states.
  std::unique_ptr<ChunkPipeline> pipeline_;
  std::uint64_t lines_ = 0;
  std::uint64_t matched_ = 0;
  std::uint64_t explained_ = 0;
  bool failed_ = false;
};

}  // namespace

int RunScan(const ScanOptions& options, int outFd, int errFd) {
  const OutputSink out(outFd, "standard output");
  const OutputSink err(errFd, "standard error");
  return RunReportingFailures(err, [&] {
    if (options.Locale) LoadFormatSettingsFromSystem();
    std::unique_ptr<CommandPattern> plan;
    try {
      plan = std::make_unique<CommandPattern>(options.Pattern, options.EngineKind);
    } catch (const PatternError& e) {
      err.Write(PatternErrorReport(e, options.Pattern));
      return StatusError;
    }
    ScanSession session(*plan, options, out, err);
    return session.Run();
  });
}

}  // namespace brindle::cli
