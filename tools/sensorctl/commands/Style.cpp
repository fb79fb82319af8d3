// style [--base|--merged|--adjusted] [--diff]: a channel's UI style document at one stage, or a unified diff of
// what the variant blocks (base -> merged) and the dynamic adjustment (merged -> adjusted) changed.
#include "core/Command.h"
#include "core/Console.h"
#include "core/ExitCodes.h"
#include "core/StyleStages.h"
#include "core/UnifiedDiff.h"

namespace sensorctl {
namespace {

// At most one of the three stage flags is true after parsing, and none of them means adjusted.
// bDiff combines with them and turns the stage into a choice of step.
struct StyleOptions {
    bool bBase = false;
    bool bMerged = false;
    bool bAdjusted = false;
    bool bDiff = false;
};

// The adjusted text has no file of its own, so its side of the diff is labelled with the call that
// yields it.
const char* const kAdjustedLabel = "adjusted (getUIStyleFile)";

CommandRun setup(CLI::App& p_objSub)
{
    // The parser writes into these fields after setup has returned, so they cannot live on its
    // stack. The returned lambda shares ownership and reads them when the command runs.
    auto pOptions = std::make_shared<StyleOptions>();
    CLI::Option* pBase = p_objSub.add_flag("--base", pOptions->bBase, "the base style file");
    CLI::Option* pMerged = p_objSub.add_flag("--merged", pOptions->bMerged, "with the variant blocks applied");
    CLI::Option* pAdjusted =
        p_objSub.add_flag("--adjusted", pOptions->bAdjusted, "fitted to what the ISP offers (the default)");
    // An exclusion in CLI11 works both ways, so these three pairs cover every combination of two
    // stages.
    pBase->excludes(pMerged)->excludes(pAdjusted);
    pMerged->excludes(pAdjusted);
    p_objSub.add_flag("--diff", pOptions->bDiff,
                      "unified diff: base -> merged and merged -> adjusted (--merged or --adjusted: only that step)");
    return [pOptions](Context& p_objContext) {
        StyleStages stStages = readStyleStages(p_objContext.session(), p_objContext.channel());
        // The canonical forms serve the diff alone; without --diff the stage's text is printed as
        // it was read.
        const std::string strBase = canonicalXml(stStages.strBase);
        const std::string strMerged = canonicalXml(stStages.strMerged);
        const std::string strAdjusted = canonicalXml(stStages.strAdjusted);
        if (pOptions->bDiff) {
            // No step ends at the base, so --base has nothing to select in a diff.
            if (pOptions->bBase) throw usageError("style --diff compares against the base; use --merged or --adjusted");
            std::string strDiff;
            // Each stage flag switches off the other step: --merged leaves base -> merged,
            // --adjusted leaves merged -> adjusted, and with neither flag both diffs are joined in
            // that order.
            if (!pOptions->bAdjusted)
                strDiff +=
                    unifiedDiff(strBase, strMerged, "base " + stStages.strBaseFile, "merged " + stStages.strMergedFile);
            if (!pOptions->bMerged)
                strDiff += unifiedDiff(strMerged, strAdjusted, "merged " + stStages.strMergedFile, kAdjustedLabel);
            // Both file names are given whichever step was asked for, and the diffs arrive as one
            // string.
            if (p_objContext.json())
                p_objContext.printJson(
                    {{"base", stStages.strBaseFile}, {"merged", stStages.strMergedFile}, {"diff", strDiff}});
            else
                sayText(strDiff);
            return kExitOk;
        }
        const char* szStage = pOptions->bBase ? "base" : pOptions->bMerged ? "merged" : "adjusted";
        const std::string& strText = pOptions->bBase     ? stStages.strBase
                                     : pOptions->bMerged ? stStages.strMerged
                                                         : stStages.strAdjusted;
        // Empty for the adjusted stage, which becomes null in the JSON answer rather than an empty
        // name.
        const std::string strFile = pOptions->bBase     ? stStages.strBaseFile
                                    : pOptions->bMerged ? stStages.strMergedFile
                                                        : std::string();
        if (p_objContext.json()) {
            // The document is given twice, as its exact text and as the parsed style, so a reader
            // can take either without a second run.
            p_objContext.printJson({{"stage", szStage},
                                    {"file", strFile.empty() ? nlohmann::json(nullptr) : nlohmann::json(strFile)},
                                    {"text", strText},
                                    {"style", Style::parse(strText).toJson()}});
        } else {
            sayText(strText);
            // The text ends with a newline even if the document lacks one, while an empty document
            // prints nothing at all.
            if (!strText.empty() && '\n' != strText.back()) sayText("\n");
        }
        return kExitOk;
    };
}

}  // namespace

SENSORCTL_COMMAND({"style", "the channel's UI style document (adjusted, merged or base), or --diff of the stages",
                   setup, CommandSpec::kEverywhere, CommandSpec::kReadsFlash});

}  // namespace sensorctl
