// The adjusted style a host fetches (getUIStyleFile) against parsing and printing the same merged style with
// TinyXML: with 0, 8 and 16 dynamic commands offered by the ISP, and with the style grown 10 and 100 times.
#include <cstdlib>
#include <cstring>

#include <tinyxml.h>

#include "BenchSupport.h"

namespace {

// The merged style of the running channel with its tabs repeated: the same document, grow times the size.
std::string grownStyle(const char* p_szMerged, int p_nGrow)
{
    TiXmlDocument doc;
    doc.Parse(p_szMerged, nullptr, TIXML_ENCODING_UTF8);
    TiXmlElement* pRoot = doc.RootElement();
    std::vector<TiXmlElement*> vecTabs;
    for (TiXmlElement* t = pRoot ? pRoot->FirstChildElement() : nullptr; t; t = t->NextSiblingElement())
        vecTabs.push_back(t);
    for (int i = 1; i < p_nGrow; ++i)
        for (TiXmlElement* t : vecTabs) pRoot->InsertEndChild(*t);
    TiXmlPrinter printer;
    doc.Accept(&printer);
    return printer.Str();
}

// The first ids of the style that the ISP is to offer as dynamic commands, with a short list each.
void offerDynamic(int p_nCount, const char* p_szStyle)
{
    TiXmlDocument doc;
    doc.Parse(p_szStyle, nullptr, TIXML_ENCODING_UTF8);
    int nOffered = 0;
    std::vector<const TiXmlElement*> stack;
    if (doc.RootElement()) stack.push_back(doc.RootElement());
    while (!stack.empty() && nOffered < p_nCount) {
        const TiXmlElement* e = stack.back();
        stack.pop_back();
        const char* szId = e->Attribute("id");
        const int nId = szId ? atoi(szId) : 0;
        // The scheme keys are never dynamic.
        if (nId > 0 && (nId < 8000 || nId > 8004)) {
            sim::ispSetDynamic(0, nId, 1, {0, 1, 2, 3});
            ++nOffered;
        }
        std::vector<const TiXmlElement*> vecChildren;
        for (const TiXmlElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) vecChildren.push_back(c);
        // Document order: the first child is taken next.
        stack.insert(stack.end(), vecChildren.rbegin(), vecChildren.rend());
    }
}

struct StyledCamera {
    StyledCamera(int p_nDynamic, int p_nGrow) : cam("plain")
    {
        sim::setTimeScale(1.0);
        ISensorController& c = cam.channel();
        SysConfig& conf = TA::sysConf(c);
        if (p_nGrow > 1) {
            const std::string strGrown = grownStyle(conf.szUIStyle, p_nGrow);
            free(conf.szUIStyle);
            conf.szUIStyle = strdup(strGrown.c_str());
        }
        text = conf.szUIStyle;
        offerDynamic(p_nDynamic, conf.szUIStyle);
    }
    bench::Camera cam;
    std::string text;
};

void BM_GetUIStyleFile(benchmark::State& state)
{
    StyledCamera s(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) benchmark::DoNotOptimize(s.cam.channel().getUIStyleFile());
    bench::pairWith(state, "Floor_ParsePrint/dynamic:" + std::to_string(state.range(0)) +
                               "/grow:" + std::to_string(state.range(1)));
    state.counters["style_bytes"] = static_cast<double>(s.text.size());
}

void Floor_ParsePrint(benchmark::State& state)
{
    StyledCamera s(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        TiXmlDocument doc;
        doc.Parse(s.text.c_str(), nullptr, TIXML_ENCODING_UTF8);
        TiXmlPrinter printer;
        doc.Accept(&printer);
        benchmark::DoNotOptimize(printer.Str());
    }
    state.counters["style_bytes"] = static_cast<double>(s.text.size());
}

void shapes(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"dynamic", "grow"});
    for (int nDynamic : {0, 8, 16}) b->Args({nDynamic, 1});
    b->Args({0, 10})->Args({0, 100});
    b->Unit(benchmark::kMicrosecond);
}
BENCHMARK(Floor_ParsePrint)->Apply(shapes);
BENCHMARK(BM_GetUIStyleFile)->Apply(shapes);

}  // namespace

int main(int argc, char** argv)
{
    return bench::runMain(argc, argv);
}
