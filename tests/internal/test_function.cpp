// The callable wrapper and its reference-counted pointer.
#include "GThread.h"
#include "InternalSupport.h"
#include "function.h"

using namespace sensortest;

namespace {

int seven()
{
    return 7;
}

// Counts its own destructions so sharing can be observed.
struct Probe : function_obj_base<int> {
    static int destroyed;
    int calls = 0;
    ~Probe() override { ++destroyed; }
    int operator()() override { return ++calls; }
};
int Probe::destroyed = 0;

TEST(FunctionTest, FreeFunctionIsCalled)
{
    function<int> f(&seven);
    EXPECT_EQ(7, f());
}

TEST(FunctionTest, CopiesShareOneCallableDeletedWithTheLast)
{
    Probe::destroyed = 0;
    Probe* probe = new Probe;
    {
        auto* first = new function<int>(probe);
        function<int> second(*first);
        EXPECT_EQ(1, (*first)());
        delete first;
        EXPECT_EQ(0, Probe::destroyed);
        EXPECT_EQ(2, second());  // same object, still alive
    }
    EXPECT_EQ(1, Probe::destroyed);
    // The count went back to the registry: a new holder of a new object starts afresh.
    function<int> again(new Probe);
    EXPECT_EQ(1, again());
}

TEST(FunctionTest, BoundMemberCallsSensorThreadOnThatController)
{
    FlashRoot root;
    ISensorController c;
    TA::paramMode(c) = 0;
    ISensorController::m_nChanneldDosomething = 1;
    ISensorController::m_nPassKeycmd = 42;
    function<int> body(&ISensorController::sensorThread, &c);
    EXPECT_EQ(0, body());
    // The pass served (and cleared) the request addressed to this channel.
    EXPECT_EQ(-1, ISensorController::m_nChanneldDosomething.load());
    EXPECT_EQ(-1, ISensorController::m_nPassKeycmd.load());
}

TEST(FunctionTest, NullPointerReportsAndThrows)
{
    std::string what;
    std::string out = captureStdout([&] {
        try {
            SafePointer<function_obj_base<int>> p(nullptr);
        } catch (const QVRuntimeError& e) {
            what = e.what();
        }
    });
    const std::string expected = "SafePointer Report:17function_obj_baseIiE Construct from NULL original pointer";
    EXPECT_EQ(expected + "\n", out);
    EXPECT_EQ(expected, what);
}

TEST(FunctionTest, RuntimeErrorFromNullTextIsEmpty)
{
    const char* none = nullptr;
    EXPECT_STREQ("", QVRuntimeError(none).what());
    const char* text = "boom";
    EXPECT_STREQ("boom", QVRuntimeError(text).what());
}

}  // namespace
