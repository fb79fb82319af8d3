// Reading and writing SOAP: every request real clients sent, texts that must be refused, the numbers and
// faults the answers carry, and the digest's building blocks.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include "OnvifFixture.h"
#include "core/XmlEscape.h"
#include "onvif/Digest.h"
#include "onvif/Namespaces.h"
#include "onvif/Operations.h"
#include "onvif/SoapTree.h"
#include "onvif/SoapWriter.h"

using namespace sensorctl::onvif;
using onvif_test::captures;

// Checks the SOAP layer without a camera: readSoap turns a text into a SoapRequest or a
// SoapProblem, the writer turns numbers, texts and faults into XML, and the digest functions are
// held against known values. The reading tests go from captured requests through prefixes and
// broken texts to the memory one read may take. A problem is returned in the result and not
// thrown, so eProblem is looked at before the body is used.
TEST(SoapReadTest, EveryCapturedRequestNamesItsOperationWhateverItsPrefixes)
{
    const auto vecCaptures = captures("");
    ASSERT_FALSE(vecCaptures.empty()) << "no captures under tests/data/onvif/captures";
    for (const auto& stCapture : vecCaptures) {
        const SoapRequest stRequest = readSoap(stCapture.strBody);
        ASSERT_EQ(SoapProblem::kNone, stRequest.eProblem) << stCapture.strFile << ": " << stRequest.strError;
        ASSERT_TRUE(stRequest.bHasBody) << stCapture.strFile;
        EXPECT_EQ(stCapture.strOperation, stRequest.objBody.strName) << stCapture.strFile;
        EXPECT_NE(nullptr, findOperation(stRequest.objBody.strNs, stRequest.objBody.strName))
            << stCapture.strFile << ": " << stRequest.objBody.strNs;
    }
}

TEST(SoapReadTest, ChildrenAreFoundByNamespaceNotPrefix)
{
    // zeep declares ns0..ns3 per element; agsh uses default namespaces.
    for (const char* szBody :
         {"<a:Envelope xmlns:a=\"http://www.w3.org/2003/05/soap-envelope\"><a:Body><ns0:GetStatus "
          "xmlns:ns0=\"http://www.onvif.org/ver20/imaging/wsdl\"><ns0:VideoSourceToken>V</ns0:VideoSourceToken>"
          "</ns0:GetStatus></a:Body></a:Envelope>",
          "<Envelope xmlns=\"http://www.w3.org/2003/05/soap-envelope\"><Body><GetStatus "
          "xmlns=\"http://www.onvif.org/ver20/imaging/wsdl\"><VideoSourceToken>V</VideoSourceToken></GetStatus>"
          "</Body></Envelope>"}) {
        // Both texts mean the same request, one with a prefix on each element and one with default
        // namespaces only, so the same checks have to hold for both.
        const SoapRequest stRequest = readSoap(szBody);
        ASSERT_EQ(SoapProblem::kNone, stRequest.eProblem) << stRequest.strError;
        EXPECT_EQ(ns::kImaging, stRequest.objBody.strNs);
        const SoapElement* pToken = stRequest.objBody.child(ns::kImaging, "VideoSourceToken");
        // The lookup answers null when nothing matches, and the next line dereferences it.
        ASSERT_NE(nullptr, pToken) << szBody;
        EXPECT_EQ("V", pToken->strText);
    }
}

TEST(SoapReadTest, HostileOrBrokenTextsAreRefusedWithTheirReason)
{
    // The opening and closing halves of a valid envelope. A row that puts its piece between them
    // is wrong only in that piece.
    const std::string strEnv = "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"><s:Body>";
    const std::string strEnd = "</s:Body></s:Envelope>";
    // Gets no closing tags, yet kTooDeep is expected: the depth has to be noticed on the way down,
    // before the missing ends are.
    std::string strDeep = strEnv;
    for (int i = 0; i < 200; ++i) strDeep += "<a>";
    // Complete and well-formed, with 3000 siblings on one level. The limit on the number of
    // elements reports the same kTooDeep as the limit on depth.
    std::string strWide = strEnv + "<x>";
    for (int i = 0; i < 3000; ++i) strWide += "<a/>";
    strWide += "</x>" + strEnd;
    const struct {
        const char* szCase;
        // The row with a NUL gives its length of 10 explicitly, because a string built from the
        // bare literal would end at the NUL. The row over the size limit has kMaxSoapBytes of text
        // alone, so the envelope around it takes it past the limit.
        std::string strText;
        SoapProblem eProblem;
    } aCases[] = {
        {"unclosed element", strEnv + "<x>" + strEnd, SoapProblem::kNotWellFormed},
        {"not XML", "hello", SoapProblem::kNotWellFormed},
        {"empty", "", SoapProblem::kNotWellFormed},
        {"lead byte cut at the end", strEnv + "<x>\xE2\x82", SoapProblem::kNotWellFormed},
        {"stray continuation byte", strEnv + "<x>\x80</x>" + strEnd, SoapProblem::kNotWellFormed},
        {"NUL inside", strEnv + std::string("<x>a\0b</x>", 10) + strEnd, SoapProblem::kNotWellFormed},
        {"entity declaration", "<!DOCTYPE s [<!ENTITY a \"aaaa\">]>" + strEnv + "<x>&a;</x>" + strEnd,
         SoapProblem::kNotWellFormed},
        {"undeclared prefix", strEnv + "<q:x/>" + strEnd, SoapProblem::kNotWellFormed},
        {"deep nesting", strDeep, SoapProblem::kTooDeep},
        {"too many elements", strWide, SoapProblem::kTooDeep},
        {"over the size limit", strEnv + "<x>" + std::string(kMaxSoapBytes, 'a') + "</x>" + strEnd,
         SoapProblem::kTooLarge},
        {"SOAP 1.1 envelope",
         "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><x/></s:Body></s:Envelope>",
         SoapProblem::kNotSoap12},
        {"no envelope", "<Body/>", SoapProblem::kNotSoap12},
    };
    for (const auto& stCase : aCases) {
        const SoapRequest stRequest = readSoap(stCase.strText);
        EXPECT_EQ(stCase.eProblem, stRequest.eProblem) << stCase.szCase;
        // A refusal must also say something, as the reason is what someone will look for first.
        EXPECT_FALSE(stRequest.strError.empty()) << stCase.szCase;
    }
}

// Declarations are not copied into every element below them: a request inside every bound (57 KB, 1500
// elements) once made 2.2 million scope entries, hundreds of MB for one read, before any credential was checked.
TEST(SoapReadTest, ManyDeclarationsUnderManyDeclaringElementsStayCheap)
{
    std::string strText = "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"";
    // These declarations stand on the root, so they are in scope for each element below it.
    for (int i = 0; i < 1500; ++i) strText += " xmlns:p" + std::to_string(i) + "=\"urn:" + std::to_string(i) + "\"";
    strText += "><s:Body><x>";
    // Each of these declares a prefix of its own. Copying the inherited scope into them would cost
    // 1500 times 1500 entries.
    for (int i = 0; i < 1500; ++i) strText += "<y xmlns:q=\"u\"/>";
    strText += "<p7:y xmlns:p7=\"urn:near\"/></x></s:Body></s:Envelope>";
    // A text over the limit would be refused for its size and the measurement would show nothing.
    ASSERT_LT(strText.size(), kMaxSoapBytes);

    rusage stBefore{}, stAfter{};
    // ru_maxrss is the peak of the whole process, so the difference counts what readSoap adds
    // above the highest level reached before.
    getrusage(RUSAGE_SELF, &stBefore);
    const SoapRequest stRequest = readSoap(strText);
    getrusage(RUSAGE_SELF, &stAfter);
    ASSERT_EQ(SoapProblem::kNone, stRequest.eProblem) << stRequest.strError;
    // On Linux the figure is in KiB, so the bound is 64 MiB.
    EXPECT_LT(stAfter.ru_maxrss - stBefore.ru_maxrss, 64 * 1024) << "peak resident growth in KiB";

    const std::vector<SoapElement>& vecChildren = stRequest.objBody.vecChildren;
    // The 1500 plain children and the one with prefix p7.
    ASSERT_EQ(1501u, vecChildren.size());
    // p7 is also declared on the root, as urn:7; the declaration on the element itself has to hide
    // it.
    EXPECT_EQ("urn:near", vecChildren.back().strNs) << "the nearest declaration wins";
    // Checked for null first, since the lines below dereference two of these results.
    for (const char* szPrefix : {"p0", "p1499", "q"}) ASSERT_NE(nullptr, vecChildren.front().namespaceOf(szPrefix));
    EXPECT_EQ("urn:1499", *vecChildren.front().namespaceOf("p1499")) << "a prefix of the root, three levels up";
    EXPECT_EQ("u", *vecChildren.front().namespaceOf("q"));
    EXPECT_EQ(nullptr, vecChildren.front().namespaceOf("nowhere"));
}

TEST(SoapWriteTest, NumbersArePlainDecimals)
{
    // Covers the forms a stream or printf would get wrong by default: 1e-5 must not use an
    // exponent, negative zero loses its sign, trailing zeros go, and 1e6 / 60 is rounded to six
    // decimals.
    const struct {
        double fValue;
        const char* szText;
    } aCases[] = {{50, "50"},
                  {0, "0"},
                  {-0.0, "0"},
                  {0.5, "0.5"},
                  {1e-5, "0.00001"},
                  {70.25, "70.25"},
                  {1e6 / 60, "16666.666667"},
                  {-1, "-1"},
                  {123456789, "123456789"}};
    for (const auto& stCase : aCases) EXPECT_EQ(stCase.szText, decimal(stCase.fValue)) << stCase.fValue;
}

TEST(SoapWriteTest, EveryTextIsEscapedIntoCharactersXmlCarries)
{
    // Three bytes in UTF-8, so a replaced single byte makes the text longer.
    const std::string R = "\xEF\xBF\xBD";  // U+FFFD
    const struct {
        const char* szCase;
        // Replacement counts bytes where the encoding is broken: the surrogate's three bytes and
        // the overlong form's two give five marks. U+FFFE and U+FFFF are encoded correctly but not
        // allowed in XML, so each gives one. The row with a NUL states its length of 7 to keep the
        // z behind it.
        std::string strText;
        std::string strWritten;
    } aCases[] = {
        {"markup", "<a href=\"x\">&'", "&lt;a href=&quot;x&quot;&gt;&amp;&apos;"},
        {"tab, newline and return stay", "a\tb\nc\rd", "a\tb\nc\rd"},
        {"C0 controls and NUL", std::string("\x1b[2J\x01\x00z", 7), R + "[2J" + R + R + "z"},
        {"stray and cut bytes", "\xff\xc3", R + R},
        {"a surrogate and an overlong form: one per byte", "\xed\xa0\x80\xc0\xaf", R + R + R + R + R},
        {"U+FFFE and U+FFFF", "\xef\xbf\xbe\xef\xbf\xbf", R + R},
        {"well-formed UTF-8 stays, C1 and DEL included", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x93\xb7\xc2\x9b\x7f",
         "\xc3\xa9\xe2\x82\xac\xf0\x9f\x93\xb7\xc2\x9b\x7f"},
    };
    for (const auto& stCase : aCases)
        EXPECT_EQ(stCase.strWritten, sensorctl::xmlEscape(stCase.strText)) << stCase.szCase;
}

TEST(SoapWriteTest, FaultsDeclareTheirErrorPrefixAndReadBack)
{
    const std::string strFault = faultEnvelope(noSourceFault("no <source> & \"such\""));
    // Java and WCF clients need ter declared where it is used.
    EXPECT_NE(std::string::npos, strFault.find("<env:Fault xmlns:ter=\"http://www.onvif.org/ver10/error\">"));
    // The codes are read back out of the written text, so writer and reader are checked against
    // each other.
    EXPECT_EQ((std::vector<std::string>{"env:Sender", "ter:InvalidArgVal", "ter:NoSource"}),
              onvif_test::faultCodes(strFault));
    // The quotes, brackets and ampersand have to survive being escaped and read again.
    EXPECT_EQ("no <source> & \"such\"", onvif_test::textOf(strFault, "Text"));
    // A sender's fault goes out with 400 and a receiver's with 500.
    EXPECT_EQ(400, noSourceFault("").httpStatus());
    EXPECT_EQ(500, unknownActionFault("").httpStatus());
}

TEST(DigestTest, Sha1AndBase64MatchKnownValues)
{
    const auto hex = [](const std::array<unsigned char, 20>& p_aDigest) {
        std::string strOut;
        // Two hex digits and the closing NUL that snprintf writes.
        char szByte[3];
        for (unsigned char c : p_aDigest) snprintf(szByte, sizeof(szByte), "%02x", c), strOut += szByte;
        return strOut;
    };
    EXPECT_EQ("da39a3ee5e6b4b0d3255bfef95601890afd80709", hex(sha1("")));
    EXPECT_EQ("a9993e364706816aba3e25717850c26c9cd0d89d", hex(sha1("abc")));
    // At 56 bytes the message leaves no room for padding and length in its 64-byte block, so a
    // second block is needed.
    EXPECT_EQ("84983e441c3bd26ebaae4aa1f95129e5e54670f1",
              hex(sha1("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")));
    // A million bytes are exactly 15625 blocks, which tests long input and a length that ends on a
    // block boundary.
    EXPECT_EQ("34aa973cd4c4daa4f61eeb2bdbad27316534016f", hex(sha1(std::string(1000000, 'a'))));
    // Lengths 0 to 6 pass through each remainder of division by three twice or more, and so
    // through each form of padding. A failed decode becomes a question mark, which equals none of
    // the inputs.
    for (const char* szText : {"", "f", "fo", "foo", "foob", "fooba", "foobar"})
        EXPECT_EQ(szText, base64Decode(base64Encode(szText)).value_or("?"));
    EXPECT_EQ("Zm9vYmE=", base64Encode("fooba"));
    // A character outside the alphabet makes the whole text invalid; it is not skipped.
    EXPECT_FALSE(base64Decode("Zm9v!").has_value());
    // Nothing may follow the padding, even if it would decode on its own.
    EXPECT_FALSE(base64Decode("Zg==Zg").has_value());
}
