// Saving and loading a settings-sized document, and the value text forms on their own.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "props/props.h"

namespace {

// About the size of a structured profile: some 90 value properties with texts and ranges.
std::unique_ptr<CPSPropertiesVectorImpl> MakeDocument() {
    auto list = std::make_unique<CPSPropertiesVectorImpl>();
    // Thirty rounds of three properties. The number runs from 16 to 45, within its limits of 4 and
    // 64, and the ratio from 1.4 to 1.69, so the values to be formatted differ from round to
    // round.
    for (int i = 0; i < 30; ++i) {
        auto* number = new CPSTemplProp<INT>;
        number->SetInfo("Search range", 0, "Motion search range in pixels", 0, 0, 0);
        number->value = 16 + i;
        number->maxValue = 64;
        number->minValue = 4;
        list->AddItem(number);
        auto* ratio = new CPSTemplProp<double>;
        ratio->SetInfo("Ratio", 0, "Quantiser ratio between frame types", 0, 0, 0);
        ratio->value = 1.4 + i / 100.0;
        list->AddItem(ratio);
        auto* flag = new PROP_BOOL;
        flag->SetInfo("Use CABAC", 0, "Entropy coding with CABAC", 0, 0, 0);
        list->AddItem(flag);
    }
    return list;
}

void BM_SaveDocument(benchmark::State& state) {
    // Registration and building the document stay outside the timed loop.
    PSRegisterFrameworkClasses();
    auto document = MakeDocument();
    std::string text;
    for (auto _ : state) {
        // A new object for each save, so its construction and destruction are part of the measured
        // time.
        CPSDOMXML2T xml;
        xml.SaveToString(text, document.get());
        benchmark::DoNotOptimize(text.data());
    }
    // The length after the last save stands for every iteration, since the document does not
    // change between them.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_SaveDocument);

void BM_LoadDocument(benchmark::State& state) {
    PSRegisterFrameworkClasses();
    auto document = MakeDocument();
    std::string text;
    // One untimed save produces the text that all the loads parse.
    CPSDOMXML2T().SaveToString(text, document.get());
    for (auto _ : state) {
        CPSDOMXML2T xml;
        CPSDOM* loaded = nullptr;
        xml.LoadFromString(&loaded, text, nullptr);
        // The loaded document is freed inside the loop, so its destruction counts towards the load
        // time and memory does not grow with the iterations.
        delete loaded;
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_LoadDocument);

void BM_FormatDouble(benchmark::State& state) {
    // The index cycles through the five values, so the result is an average over whole,
    // fractional, repeating and very large numbers rather than the cost of one form.
    const double values[] = {1.0, 0.05, 1.0 / 3.0, 1e14, 12345.678};
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(PSFormatDouble(values[i++ % 5]));
}
BENCHMARK(BM_FormatDouble);

void BM_ParseDouble(benchmark::State& state) {
    // The same five values as in the formatting benchmark, written with a bare trailing point or a
    // three-digit exponent where needed: "5.e-002" is 0.05 and "1.e+014" is 1e14.
    const std::string texts[] = {"1.", "5.e-002", "0.33333333333333", "1.e+014", "12345.678"};
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(PSParseDouble(texts[i++ % 5]));
}
BENCHMARK(BM_ParseDouble);

void BM_EncodeText64(benchmark::State& state) {
    std::vector<BYTE> bytes(static_cast<size_t>(state.range(0)));
    // The cast keeps the low eight bits: index 6 gives 222 and index 7 gives 259, stored as 3. As
    // 37 is odd, all 256 byte values occur before the pattern repeats.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<BYTE>(i * 37);
    std::string text;
    for (auto _ : state) {
        PSEncodeText64(text, bytes.data(), bytes.size());
        benchmark::DoNotOptimize(text.data());
    }
    // The rate counts binary bytes, not characters of text, as the decoding benchmark does, so the
    // two can be compared.
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EncodeText64)->Arg(128)->Arg(4096);

void BM_DecodeText64(benchmark::State& state) {
    std::vector<BYTE> bytes(static_cast<size_t>(state.range(0)), 0xA5);
    std::string text;
    // The text is made once, and each iteration decodes it back into the buffer it came from,
    // which already has the right size.
    PSEncodeText64(text, bytes.data(), bytes.size());
    for (auto _ : state) {
        PSDecodeSymbols64(text, bytes.data(), bytes.size());
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DecodeText64)->Arg(128)->Arg(4096);

} // namespace
