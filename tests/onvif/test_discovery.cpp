// WS-Discovery: a Probe is answered when its types are this camera's, whatever prefixes name them and in the
// WS-Addressing version it was sent in; anything else gets no answer, and a flood no more than a budget.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "OnvifFixture.h"
#include "onvif/Discovery.h"

using namespace sensorctl::onvif;

namespace {

// The table below depends on these scopes: a probe for name/plain matches the first one, and a
// probe for name/other matches neither.
const DiscoveryFacts kFacts{"urn:uuid:5b0e2f4c-1d2e-5a3b-8c4d-000000000001",
                            "http://127.0.0.1:8080/onvif/device_service",
                            {"onvif://www.onvif.org/name/plain", "onvif://www.onvif.org/type/video_source"}};

// Binds the prefix a to the given addressing namespace, so one template serves both versions. Only
// s and a are declared here; a body that uses another prefix must declare it itself, which the
// undeclared prefix case relies on.
std::string probe(const std::string& p_strAddressing, const std::string& p_strBody)
{
    return "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" xmlns:a=\"" + p_strAddressing +
           "\"><s:Header><a:MessageID>urn:uuid:probe-1</a:MessageID><a:Action s:mustUnderstand=\"1\">"
           "http://schemas.xmlsoap.org/ws/2005/04/discovery/Probe</a:Action></s:Header><s:Body>" +
           p_strBody + "</s:Body></s:Envelope>";
}

const std::string k2004 = "http://schemas.xmlsoap.org/ws/2004/08/addressing";
const std::string k2005 = "http://www.w3.org/2005/08/addressing";

}  // namespace

TEST(DiscoveryTest, TheCapturedProbeOfARealClientIsAnswered)
{
    std::ifstream objIn(std::string(SENSOR_SOURCE_DIR) +
                        "/tests/data/onvif/captures/onvif-util/00-discovery-probe-1.xml");
    std::stringstream objText;
    objText << objIn.rdbuf();
    std::string strProbe = objText.str();
    // Drops everything through the first newline so that the text handed to the parser starts with
    // the XML itself.
    strProbe.erase(0, strProbe.find('\n') + 1);  // the capture's note of where it came from
    const std::string strAnswer = probeMatches(strProbe, kFacts, "urn:uuid:answer-1");
    // Stops here on an empty answer, since the checks below would only repeat the same failure.
    ASSERT_FALSE(strAnswer.empty());
    EXPECT_EQ(kFacts.strXAddr, onvif_test::textOf(strAnswer, "XAddrs"));
    // RelatesTo carries the MessageID of the probe being answered, so this value belongs to the
    // recorded file and has to change together with it.
    EXPECT_NE(std::string::npos,
              strAnswer.find("<a:RelatesTo>urn:uuid:bfd4b10d-9ba7-2f83-dd51-a46b24f8ec24</a:RelatesTo>"));
    EXPECT_NE(std::string::npos, strAnswer.find("xmlns:a=\"" + k2004 + "\""));
}

// A type is a prefixed name inside element text, so its prefix has to be resolved through the
// xmlns declarations in scope. The rows vary the prefix, the namespace and the local name
// separately: x:Device is accepted under the device namespace and refused under the printers one.
TEST(DiscoveryTest, TypesMatchByNamespaceNotPrefix)
{
    const std::string kD = "http://schemas.xmlsoap.org/ws/2005/04/discovery";
    const struct {
        const char* szCase;
        std::string strProbe;
        bool bAnswered;
    } aCases[] = {
        {"device type, 2005/08 addressing",
         probe(k2005,
               "<d:Probe xmlns:d=\"" + kD +
                   "\"><d:Types xmlns:x=\"http://www.onvif.org/ver10/device/wsdl\">x:Device</d:Types></d:Probe>"),
         true},
        {"transmitter under a default-namespace probe",
         probe(k2004,
               "<Probe xmlns=\"" + kD +
                   "\"><Types "
                   "xmlns:dn=\"http://www.onvif.org/ver10/network/wsdl\">dn:NetworkVideoTransmitter</Types></Probe>"),
         true},
        {"no types at all", probe(k2004, "<d:Probe xmlns:d=\"" + kD + "\"/>"), true},
        {"our scope",
         probe(k2004,
               "<d:Probe xmlns:d=\"" + kD + "\"><d:Scopes>onvif://www.onvif.org/name/plain</d:Scopes></d:Probe>"),
         true},
        {"another scope",
         probe(k2004,
               "<d:Probe xmlns:d=\"" + kD + "\"><d:Scopes>onvif://www.onvif.org/name/other</d:Scopes></d:Probe>"),
         false},
        {"the right local name in a wrong namespace",
         probe(k2004, "<d:Probe xmlns:d=\"" + kD +
                          "\"><d:Types xmlns:x=\"urn:example:printers\">x:Device</d:Types></d:Probe>"),
         false},
        {"an undeclared prefix in the types",
         probe(k2004, "<d:Probe xmlns:d=\"" + kD + "\"><d:Types>q:Device</d:Types></d:Probe>"), false},
        {"a probe in another namespace", probe(k2004, "<d:Probe xmlns:d=\"urn:example:discovery\"/>"), false},
        {"not a probe", probe(k2004, "<d:Resolve xmlns:d=\"" + kD + "\"/>"), false},
        {"broken XML", "<s:Envelope", false},
    };
    for (const auto& stCase : aCases) {
        const std::string strAnswer = probeMatches(stCase.strProbe, kFacts, "urn:uuid:answer");
        EXPECT_EQ(stCase.bAnswered, !strAnswer.empty()) << stCase.szCase;
        // Only the first row is sent with the 2005/08 namespace, so this check runs for that row
        // alone. The captured probe's test covers the 2004/08 side.
        if (!strAnswer.empty() && std::string::npos != stCase.strProbe.find(k2005)) {
            EXPECT_NE(std::string::npos, strAnswer.find("xmlns:a=\"" + k2005 + "\"")) << stCase.szCase;
        }
    }
}

// The same input must give the same address, because clients recognise a device by its endpoint
// across probes. In the pattern, the 5 is the version digit of a name-based UUID and [89ab] holds
// the variant bits. regex_match requires the whole string to fit, so nothing may follow the last
// group.
TEST(DiscoveryTest, TheEndpointIsStableAndAUuid)
{
    EXPECT_EQ(endpointFor("plainIPC-A1"), endpointFor("plainIPC-A1"));
    EXPECT_NE(endpointFor("plainIPC-A1"), endpointFor("domeSD-Z12"));
    EXPECT_TRUE(std::regex_match(
        endpointFor("x"), std::regex("urn:uuid:[0-9a-f]{8}-[0-9a-f]{4}-5[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
}

TEST(DiscoveryTest, AnswersAreABudgetNotOnePerProbe)
{
    // One budget lives through all the steps, so each row starts from what the rows before it left
    // over. Reordering or removing a row changes the expected counts.
    ProbeAnswerBudget objBudget;
    // Asks for all the probes of a step at the same instant and counts how many were granted, so
    // no refill can happen within a step.
    const auto answered = [&objBudget](double p_fNow, int p_nProbes) {
        int nAnswered = 0;
        for (int i = 0; i < p_nProbes; ++i) nAnswered += objBudget.take(p_fNow) ? 1 : 0;
        return nAnswered;
    };
    // The counts fit a budget of 20 that refills at ten a second. The first row empties it, 0.1 s
    // later one answer is back, and the earlier time 1000.05 adds none. By 1002.1 two seconds have
    // restored 20, and the long gap to 5000 still gives 20 because the budget is capped. Half a
    // second after that about five are available, enough for the three asked.
    const struct {
        double fNow;
        int nProbes;
        int nAnswered;
        const char* szCase;
    } aSteps[] = {
        {1000.0, 100, 20, "a flood at once: the burst only"},
        {1000.1, 100, 1, "a tenth of a second later: one more"},
        {1000.05, 5, 0, "a clock stepping back gives nothing"},
        {1002.1, 100, 20, "two seconds later: the burst again, no more"},
        {5000.0, 100, 20, "after a long quiet: still only the burst"},
        {5000.5, 3, 3, "then a VMS's few probes"},
    };
    // The steps must run in table order, and the case text in the message tells which one failed.
    for (const auto& stStep : aSteps)
        EXPECT_EQ(stStep.nAnswered, answered(stStep.fNow, stStep.nProbes)) << stStep.szCase;
}
