// set KEY=VALUE...: applied with saving in the current scheme, then flushed so that the next run sees it.
#include "core/Command.h"
#include "core/Console.h"
#include "core/ExitCodes.h"
#include "core/Params.h"

namespace sensorctl {
namespace {

// Parses the whole list of assignments against the channel's adjusted style, hands it to
// setParameters() as one batch and turns the JSON it answers into output. That one answer feeds
// the JSON form, the text form and the exit status, so the three cannot disagree. The options are
// shared between the parser, which fills them, and the lambda, which runs later.
struct SetOptions {
    std::vector<std::string> vecAssignments;
    bool bForce = false;
    bool bNoFlush = false;
};

CommandRun setup(CLI::App& p_objSub)
{
    auto pOptions = std::make_shared<SetOptions>();
    p_objSub
        .add_option("KEY=VALUE", pOptions->vecAssignments,
                    "key as for get; value a number or an item label; several with commas")
        ->required();
    p_objSub.add_flag("--force", pOptions->bForce, "send values the adjusted style does not allow");
    p_objSub.add_flag("--no-flush", pOptions->bNoFlush, "leave the scheme file as it was");
    return [pOptions](Context& p_objContext) {
        const Style& objStyle = p_objContext.adjustedStyle();
        std::vector<Assignment> vecAssignments;
        // Parsing ends before anything is sent: if the third of three assignments throws here, the
        // first two are not applied either.
        for (const std::string& strText : splitCommaLists(pOptions->vecAssignments))
            vecAssignments.push_back(parseAssignment(strText, objStyle));
        const nlohmann::json jAnswer = setParameters(p_objContext.session(), p_objContext.channel(), objStyle,
                                                     vecAssignments, pOptions->bForce, pOptions->bNoFlush);
        if (p_objContext.json()) {
            p_objContext.printJson(jAnswer);
        } else {
            // jAnswer is const, so [] cannot add a missing field: setParameters() has to supply
            // "results", "flush" and "ok" in every answer.
            for (const auto& jResult : jAnswer["results"])
                say("%s=%ld: %s\n", jResult["name"].get<std::string>().c_str(), jResult["value"].get<long>(),
                    jResult["ok"].get<bool>() ? "ok" : ("failed: " + jResult["error"].get<std::string>()).c_str());
            // A null "flush" has no "ok" to look up and would throw, so the null test must come
            // first. A flush that went well prints nothing.
            if (!jAnswer["flush"].is_null() && !jAnswer["flush"]["ok"].get<bool>())
                say("flush: %s\n", jAnswer["flush"]["error"].get<std::string>().c_str());
        }
        return jAnswer["ok"].get<bool>() ? kExitOk : kExitFailed;
    };
}

}  // namespace

SENSORCTL_COMMAND({"set", "apply values with saving in the current scheme and flush them to its file", setup});

}  // namespace sensorctl
