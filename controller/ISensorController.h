/// @file
/// The image-sensor controller of one camera channel: the class, and the process-wide flags it shares.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "MachineInfo.h"
#include "ModuleConfigure.h"
#include "QVMutex.h"
#include "SensorDebug.h"
#include "SensorExport.h"
#include "SensorKeys.h"
#include "SensorTypes.h"
#include "VideoStreamModule.h"

// The host's thread class (GThread.h); the controller holds one by pointer.
class GThread;

/// Process-wide show-beaway flag of the UI style (true at load), shared by all channels; atomic, no lock.
extern SENSOR_API std::atomic<bool> g_bShoWBeawayFalg;
/// Sets g_bShoWBeawayFalg. Takes no lock; any thread.
SENSOR_API void setshowBeawayFalg(bool p_bShow);
/// Reads g_bShoWBeawayFalg. Takes no lock; any thread.
SENSOR_API bool getshowBeawayFalg();

struct ControllerCaches;

/// The image-sensor controller of one camera channel: the channel's image parameters (numbered keys with
/// 32-bit values) applied to the ISP and the video module, its schemes in memory and on flash, their
/// automatic switching by the sensor thread, the UI style, and the direct lens and light controls.
///
/// One object per channel. Results are codes: 0 success for int results unless stated, a negated key
/// for a failed application, 505 to 508 from flush(), 509 from a factory reset; most others answer a bool. Each
/// operation says
/// which lock it takes and from which threads it may be called.
class SENSOR_API ISensorController {
public:
    /// Status bits of m_byStatus: which long operation runs.
    enum : u32 {
        STATUS_INITIALISING = 0x01,    ///< init() runs
        STATUS_UNINITIALISING = 0x02,  ///< uinit() runs
        STATUS_INITIALISED = 0x04,     ///< init() has completed
        STATUS_RESETTING = 0x08,       ///< a factory reset runs
        STATUS_REVERTING = 0x10,       ///< a revert to the saved files runs
        STATUS_SWITCHING = 0x20,       ///< a scheme switch runs
        STATUS_BUSY = 0x39,            ///< user and shutter commands are dropped
        STATUS_HOLD_SWITCH = 0x38,     ///< scheme changes wait
    };

    /// Results of flush() beside 0 and the schedule codes 505 to 507, and of a factory reset beside 0.
    enum : int {
        RESULT_NOT_SAVED = 508,  ///< flush(): the row did not reach flash; a check names the file and errno
        RESULT_NOT_RESET = 509,  ///< resetParameters(): the scheme files were not removed and written anew; a check
                                 ///< names the file
    };

    /// Makes the controller of one channel: reads the machine information and makes, but does not start, the sensor
    /// thread. Throws QVRuntimeError only when the thread's body cannot be wrapped.
    /// Takes no lock. Called from: a host thread, before any other call.
    ISensorController();
    /// Stops and deletes the sensor thread. Call uinit() first on an initialised controller.
    /// Takes no lock. Called from: a host thread, after every other call has returned.
    ~ISensorController();
    /// Not copyable: the controller owns its thread and arrays.
    ISensorController(const ISensorController&) = delete;
    /// Not copyable: the controller owns its thread and arrays.
    ISensorController& operator=(const ISensorController&) = delete;

    // --- object, channel and flags ---
    /// Sets the 1-based channel number; on a single-sensor thermal machine the channel is 2 whatever is asked, and
    /// channel 2 of a thermal machine is the thermal sensor. A channel the device cannot have is refused with a
    /// check; init() then brings nothing up until a valid one is set.
    /// Takes no lock. Called from: a host thread, before init().
    void setChannelID(int p_nChannelID);
    /// Keeps the host's video module, notified of parameter changes and asked by init(); it is not owned and must
    /// outlive the controller.
    /// Takes no lock. Called from: a host thread, before init().
    void setVideoStreamModule(const VideoStreamModule* p_pModule);
    /// The module id of the channel's module configuration.
    /// Takes no lock. Called from: any host thread.
    /// @return the id; meaningful after init().
    int getSensorType();
    /// Whether init() has completed.
    /// Takes no lock. Called from: any host thread.
    /// @return true from the end of init() until the next init() begins (uinit() leaves it set).
    bool getSensorStatus();
    /// Checks the schedule window of the current scheme (records 1 to 4: start hour, start minute, end hour, end
    /// minute).
    /// Takes no lock: the caller holds m_objMutex (or runs in init, before the sensor thread starts). Called from:
    /// Any host thread.
    /// @return 0 for a valid window; 505 start after 24:00, 506 end after 24:00, 507 empty or inverted window.
    int paramCheck() SENSOR_REQUIRES(m_objMutex);
    /// Kept for the host's interface; does nothing.
    /// Takes no lock. Called from: any host thread.
    void printDebugMsg();
    /// Sets whether the UI style shows the WDR items.
    /// Takes no lock. Called from: any host thread.
    void setShowWDRFalg(bool p_bShow);
    /// Reads whether the UI style shows the WDR items.
    /// Takes no lock. Called from: any host thread.
    /// @return true.
    bool getShowWDRFalg(bool& p_bShow);
    /// Sets the process-wide show-beaway flag of the UI style (setshowBeawayFalg()), shared by every channel.
    /// Takes no lock. Called from: any host thread.
    void setShowBeawayFalg(bool p_bShow);
    /// Reads the process-wide show-beaway flag of the UI style.
    /// Takes no lock. Called from: any host thread.
    /// @return true.
    bool getShowBeawayFalg(bool& p_bShow);
    /// Copies the zoom/focus parameters out.
    /// Takes no lock. Called from: any host thread.
    /// @return 0.
    int getSensorZoomFocusParam(SensorZoomFocusParam& p_objParam);
    /// Copies the zoom/focus parameters in; while they lock zoom and focus, every lens command (ISP commands 1536 to
    /// 1616) is answered with success and not sent.
    /// Takes no lock. Called from: any host thread.
    /// @return 0.
    int setSensorZoomFocusParam(SensorZoomFocusParam& p_objParam);

    // --- value cache ---
    /// Writes one value into row p_nScheme of the scheme store, at the first record with the key.
    /// Takes no lock: the caller holds m_objMutex (or runs in init, before the sensor thread starts). Called from:
    /// The thread of the calling operation.
    /// @return the record's position; -1 when the row has no such key; -2 when p_bAnyScheme is false and p_nScheme is
    /// the factory row or beyond.
    int setKeyValToCache(u32 p_nScheme, u32 p_nKey, u32 p_nVal, bool p_bAnyScheme) SENSOR_REQUIRES(m_objMutex);
    /// Reads one value from row p_nScheme of the scheme store (the factory row included).
    /// Takes no lock: the caller holds m_objMutex (or runs in init, before the sensor thread starts). Called from:
    /// The thread of the calling operation.
    /// @return the record's position; -1 when the row has no such key or the scheme is out of range (p_nVal then
    /// untouched).
    int getKeyValFromCache(u32 p_nScheme, u32 p_nKey, u32& p_nVal) SENSOR_REQUIRES(m_objMutex);
    /// Whether the record equals the value the scheme in force holds (during a switch, the scheme switched from).
    /// Takes no lock: the caller holds m_objMutex (or runs in init, before the sensor thread starts). Called from:
    /// The thread of the calling operation.
    /// @return false when the key is absent.
    bool isKeyValSame(const KeyVal& p_stKeyVal) SENSOR_REQUIRES(m_objMutex);

    // --- bring-up ---
    /// Brings the channel up from its module configuration: system configuration and merged style, factory set,
    /// scheme store and files (created or loaded, reconciled with the version), scheme mode, key-command map, the
    /// starting scheme, one sensor pass, the sensor thread, the interface flags.
    /// Takes no lock: call it while nothing else uses this controller. Called from: a host thread.
    /// @return true; every failed step is reported by a check and the next step runs on what it left.
    bool init(const ModuleConfigure& p_objConfigure) SENSOR_NO_THREAD_SAFETY_ANALYSIS;
    /// Takes the channel down: stops the sensor thread and releases the arrays and the configuration; harmless when
    /// repeated.
    /// Takes no lock: call it while nothing else uses this controller. Called from: a host thread.
    void uinit() SENSOR_NO_THREAD_SAFETY_ANALYSIS;
    /// The scheme store: p_nSchemeSum user rows plus the factory row copied from p_pFctKeyVal.
    /// Takes no lock: the caller holds m_objMutex (or runs in init, before the sensor thread starts). Called from:
    /// The thread that runs init() (or a test).
    void buildSchemeStore(const KeyVal* p_pFctKeyVal, u32 p_nKeyValSum, u32 p_nSchemeSum) SENSOR_REQUIRES(m_objMutex);
    /// Releases the scheme store.
    /// Takes no lock: the caller holds m_objMutex (or runs in init, before the sensor thread starts). Called from:
    /// The thread that runs uinit() (or a test).
    void releaseSchemeStore() SENSOR_REQUIRES(m_objMutex);
    /// The key-command map: m_nKeyCmdSum rows allocated, the table written, m_nKeyCmdSum set to its row count.
    /// Takes no lock: the caller holds m_objMutex (or runs in init, before the sensor thread starts). Called from:
    /// The thread that runs init() (or a test).
    void buildKeyCmdMap() SENSOR_REQUIRES(m_objMutex);
    /// Releases the key-command map.
    /// Takes no lock: the caller holds m_objMutex (or runs in init, before the sensor thread starts). Called from:
    /// The thread that runs uinit() (or a test).
    void releaseKeyCmdMap() SENSOR_REQUIRES(m_objMutex);

    // --- key-command map and apply loop ---
    /// Finds the key's row in the key-command map p_pMap and copies it into p_stRow.
    /// Takes no lock: the caller holds m_objMutex (or runs in init, before the sensor thread starts). Called from:
    /// The thread of the calling operation.
    /// @return the row's position, or -1.
    int findFromKeyCmdMap(const keycmd* p_pMap, u32 p_nKey, keycmd& p_stRow) SENSOR_REQUIRES(m_objMutex);
    /// Applies the records in order and, with p_bSave, keeps them in the current scheme.
    /// Takes m_objMutex for the whole call. Called from: any host thread.
    /// @return 0 when every record was processed; the negated key of the first record whose application failed (the
    /// records before it stay applied).
    int setParameters(KeyVal* p_pKeyval, u32 p_nKeyValNum, bool p_bSave);
    /// Applies one value (see setParameters()) and, with p_bSave, keeps it in the current scheme; saving to flash is
    /// flush().
    /// Takes m_objMutex for the whole call. Called from: any host thread.
    /// @return 0, or the negated key when the application failed.
    int setParameter(int key, int value, bool p_bSave);
    /// Decodes a "(key,value)..." text and applies the records (see setParameters(KeyVal*, u32, bool)); a text with
    /// more records than a scheme holds is cut with a check.
    /// Takes m_objMutex for the whole call. Called from: any host thread.
    /// @return 0, or the negated key of the first record that failed.
    int setParameters(const std::string& p_Parameters, bool p_bSave);

    // --- handlers ---
    /// Handler: sends the ISP command p_nKey with option p_nDir and the value at p_pVal (lens commands are dropped
    /// with success while zoom and focus are locked).
    /// Takes no lock: within the apply loop the caller holds m_objMutex; the getters call it directly. Called from:
    /// Any host thread.
    /// @return the ISP's result: 0 success.
    int doIaCmd(u32 p_nKey, u32 p_nDir, void* p_pVal);
    /// Handler of the shutter keys: as doIaCmd(), skipped (success) while the controller is busy unless a shutter
    /// step forces it.
    /// Takes no lock: the caller holds m_objMutex (or runs in init, before the sensor thread starts). Called from:
    /// The thread of the calling operation.
    /// @return 0 success, else the ISP's result.
    int doIaCmdShutter(u32 p_nKey, u32 p_nDir, void* p_pVal);
    /// Handler of user commands: as doIaCmd(), skipped (success) while the controller is initialising, resetting,
    /// reverting or switching.
    /// Takes no lock: the caller holds m_objMutex (or runs in init, before the sensor thread starts). Called from:
    /// The thread of the calling operation.
    /// @return 0 success, else the ISP's result.
    int doIaCmd_User(u32 p_nKey, u32 p_nDir, void* p_pVal);
    /// Handler of keys that only the video module takes: notifies it.
    /// Takes no lock: the caller holds m_objMutex (or runs in init, before the sensor thread starts). Called from:
    /// The thread of the calling operation.
    /// @return the video module's result: 0 success.
    int doIoCrtl(u32 p_nKey, u32 p_nDir, void* p_pVal);
    /// Handler of the test keys: traces the value, sends nothing.
    /// Takes no lock: the caller holds m_objMutex (or runs in init, before the sensor thread starts). Called from:
    /// The thread of the calling operation.
    /// @return 0.
    int test_debugParam(u32 p_nKey, u32 p_nDir, void* p_pVal);
    /// Handler of WDR: the ISP command, then the video module's notice.
    /// Takes no lock: the caller holds m_objMutex (or runs in init, before the sensor thread starts). Called from:
    /// The thread of the calling operation.
    /// @return 0 when both succeed.
    int doHwdr(u32 p_nKey, u32 p_nDir, void* p_pVal);
    /// Handler of the image adjustments routed to the video module.
    /// Takes no lock: the caller holds m_objMutex (or runs in init, before the sensor thread starts). Called from:
    /// The thread of the calling operation.
    /// @return 0 success.
    int doImageAdjust(u32 p_nKey, u32 p_nDir, void* p_pVal);
    /// Handler of anti-shake: the video module's notice.
    /// Takes no lock: the caller holds m_objMutex (or runs in init, before the sensor thread starts). Called from:
    /// The thread of the calling operation.
    /// @return 0 success.
    int doDIS(u32 p_nKey, u32 p_nDir, void* p_pVal);
    /// Handler of the panorama tuning keys: the video module stitches, so it is notified.
    /// Takes no lock: the caller holds m_objMutex (or runs in init, before the sensor thread starts). Called from:
    /// The thread of the calling operation.
    /// @return 0 success.
    int doIaCmd_PanoTuning(u32 p_nKey, u32 p_nDir, void* p_pVal);
    /// Handler of the day/night thresholds: sends the three-word threshold record built from the current scheme.
    /// Takes no lock: the caller holds m_objMutex (or runs in init, before the sensor thread starts). Called from:
    /// The thread of the calling operation.
    /// @return the ISP's result: 0 success.
    int doDNThr(u32 p_nKey, u32 p_nDir, void* p_pVal) SENSOR_REQUIRES(m_objMutex);
    /// Handler of the day/night times: sends the four-word time record built from the current scheme.
    /// Takes no lock: the caller holds m_objMutex (or runs in init, before the sensor thread starts). Called from:
    /// The thread of the calling operation.
    /// @return the ISP's result: 0 success.
    int doDNTime(u32 p_nKey, u32 p_nDir, void* p_pVal) SENSOR_REQUIRES(m_objMutex);
    /// Handler of the mirror: sends the mirror record, the beaway state taken into account.
    /// Takes no lock: the caller holds m_objMutex (or runs in init, before the sensor thread starts). Called from:
    /// The thread of the calling operation.
    /// @return the ISP's result: 0 success.
    int doMirror(u32 p_nKey, u32 p_nDir, void* p_pVal) SENSOR_REQUIRES(m_objMutex);
    /// Handler of beaway: keeps the process-wide flag and resends the mirror record.
    /// Takes no lock: the caller holds m_objMutex (or runs in init, before the sensor thread starts). Called from:
    /// The thread of the calling operation.
    /// @return the ISP's result: 0 success.
    int doBeaway(u32 p_nKey, u32 p_nDir, void* p_pVal) SENSOR_REQUIRES(m_objMutex);
    /// Tells the video module of a parameter change, on the channel it knows the sensor by.
    /// Takes no lock: the caller holds m_objMutex (or runs in init, before the sensor thread starts). Called from:
    /// The thread of the calling operation.
    /// @return the video module's result: 0 success; 0 without a video module.
    int notifyToVideo(int key, int value);
    /// doIaCmd for a 32-bit value whose command may be a record command: the ISP works on a buffer large enough for
    /// any record, and the value is its first word.
    /// Takes no lock: within the apply loop the caller holds m_objMutex; the getters call it directly. Called from:
    /// Any host thread.
    /// @return the ISP's result: 0 success.
    int doIaCmdWord(u32 p_nKey, u32 p_nDir, void* p_pVal);

    // --- queries ---
    /// Reads one value: from the current scheme, or from the ISP for a key the scheme does not hold.
    /// Takes m_objMutex for the whole call. Called from: any host thread.
    /// @return true when value was set (an infrared key a row lacks reads as -1); false when the ISP read failed.
    bool getParameter(int key, int& value);
    /// Splits a sensor-check request text into its fields.
    /// Takes no lock. Called from: any host thread.
    /// @return true when the text has the expected fields.
    bool parseSensorParameter(const std::string& text, std::vector<std::string>& fields);
    /// Answers "(id,id,...)" with "(id,value)..." for each id, read as getParameter() does.
    /// Takes m_objMutex once per id (through getParameter()): the ids of one request may be read across a concurrent
    /// change. Called from: any host thread.
    /// @return false only when the request does not parse.
    bool getParameters(const std::string& p_strIds, std::string& out);
    /// The whole current scheme as "(key,value)..." text, in row order.
    /// Takes m_objMutex for the whole call. Called from: any host thread.
    /// @return true.
    bool getAllParameters(std::string& out);
    /// Runs the ISP's sensor check with the request "(a,b,c)" in text; a read request (second field 2) answers the
    /// ISP's word in text. A request that does not parse is reported and sends nothing.
    /// Takes no lock. Called from: any host thread.
    /// @return the ISP's result (0 success); 0 for a request that does not parse.
    int SensorCheck(std::string& text);
    /// The default and the allowed values of a key whose range the ISP offers on this machine; strParamRange is
    /// appended to, not cleared.
    /// Takes no lock. Called from: any host thread.
    /// @return true when answered; false when the command is not dynamic here or not one with a range.
    bool getSensorParamRange(int p_nCmd, int& nDefault, std::string& strParamRange);

    // --- typed accessors ---
    /// Reads the day/night mode (key 144) as getParameter() does.
    /// Takes m_objMutex (through getParameter()). Called from: any host thread.
    /// @return true always
    bool getDNMode(int& value);
    /// Sets the day/night mode (key 144) in the current scheme, skipped when unchanged (see setParameter()).
    /// Takes m_objMutex (through setParameter()). Called from: any host thread.
    /// @return true when setParameter() answered 0.
    bool setDNMode(int value);
    /// Reads the WDR switch (2368) as getParameter() does.
    /// Takes m_objMutex (through getParameter()). Called from: any host thread.
    /// @return the result of getParameter().
    bool getWDRSwitch(int& value);
    /// Sets the WDR switch (2368) in the current scheme, skipped when unchanged (see setParameter()).
    /// Takes m_objMutex (through setParameter()). Called from: any host thread.
    /// @return true when setParameter() answered 0.
    bool setWDRSwitch(int& value);
    /// Reads the WDR strength (2369) as getParameter() does.
    /// Takes m_objMutex (through getParameter()). Called from: any host thread.
    /// @return the result of getParameter().
    bool getWDRStrength(int& value);
    /// Sets the WDR strength (2369) in the current scheme, skipped when unchanged (see setParameter()).
    /// Takes m_objMutex (through setParameter()). Called from: any host thread.
    /// @return true when setParameter() answered 0.
    bool setWDRStrength(int& value);
    /// Reads the HLC switch (112) as getParameter() does.
    /// Takes m_objMutex (through getParameter()). Called from: any host thread.
    /// @return the result of getParameter().
    bool getHLCSwitch(int& value);
    /// Sets the HLC switch (112) in the current scheme, skipped when unchanged (see setParameter()).
    /// Takes m_objMutex (through setParameter()). Called from: any host thread.
    /// @return true when setParameter() answered 0.
    bool setHLCSwitch(int& value);
    /// Reads the HLC strength (113) as getParameter() does.
    /// Takes m_objMutex (through getParameter()). Called from: any host thread.
    /// @return the result of getParameter().
    bool getHLCStrength(int& value);
    /// Sets the HLC strength (113) in the current scheme, skipped when unchanged (see setParameter()).
    /// Takes m_objMutex (through setParameter()). Called from: any host thread.
    /// @return true when setParameter() answered 0.
    bool setHLCStrength(int& value);
    /// Reads the BLC switch (128) as getParameter() does.
    /// Takes m_objMutex (through getParameter()). Called from: any host thread.
    /// @return the result of getParameter().
    bool getBLCSwitch(int& value);
    /// Sets the BLC switch (128) in the current scheme, skipped when unchanged (see setParameter()).
    /// Takes m_objMutex (through setParameter()). Called from: any host thread.
    /// @return true when setParameter() answered 0.
    bool setBLCSwitch(int& value);
    /// Reads the BLC strength (130) as getParameter() does.
    /// Takes m_objMutex (through getParameter()). Called from: any host thread.
    /// @return the result of getParameter().
    bool getBLCStrength(int& value);
    /// Sets the BLC strength (130) in the current scheme, skipped when unchanged (see setParameter()).
    /// Takes m_objMutex (through setParameter()). Called from: any host thread.
    /// @return true when setParameter() answered 0.
    bool setBLCStrength(int& value);
    /// Reads the defog switch (2400) as getParameter() does.
    /// Takes m_objMutex (through getParameter()). Called from: any host thread.
    /// @return the result of getParameter().
    bool getDefogSwitch(int& value);
    /// Sets the defog switch (2400) in the current scheme, skipped when unchanged (see setParameter()).
    /// Takes m_objMutex (through setParameter()). Called from: any host thread.
    /// @return true when setParameter() answered 0.
    bool setDefogSwitch(int& value);
    /// Reads the defog strength (2401) as getParameter() does.
    /// Takes m_objMutex (through getParameter()). Called from: any host thread.
    /// @return the result of getParameter().
    bool getDefogStrength(int& value);
    /// Sets the defog strength (2401) in the current scheme, skipped when unchanged (see setParameter()).
    /// Takes m_objMutex (through setParameter()). Called from: any host thread.
    /// @return true when setParameter() answered 0.
    bool setDefogStrength(int& value);
    /// Reads the 2D noise reduction switch (2304) as getParameter() does.
    /// Takes m_objMutex (through getParameter()). Called from: any host thread.
    /// @return the result of getParameter().
    bool get2DSwitch(int& value);
    /// Sets the 2D noise reduction switch (2304) in the current scheme, skipped when unchanged (see setParameter()).
    /// Takes m_objMutex (through setParameter()). Called from: any host thread.
    /// @return true when setParameter() answered 0.
    bool set2DSwitch(int& value);
    /// Reads the 2D noise reduction mode (2305) as getParameter() does.
    /// Takes m_objMutex (through getParameter()). Called from: any host thread.
    /// @return the result of getParameter().
    bool get2DMode(int& value);
    /// Sets the 2D noise reduction mode (2305) in the current scheme, skipped when unchanged (see setParameter()).
    /// Takes m_objMutex (through setParameter()). Called from: any host thread.
    /// @return true when setParameter() answered 0.
    bool set2DMode(int& value);
    /// Reads the 2D noise reduction automatic maximum (2306) as getParameter() does.
    /// Takes m_objMutex (through getParameter()). Called from: any host thread.
    /// @return the result of getParameter().
    bool get2DAutoMaxStrength(int& value);
    /// Sets the 2D noise reduction automatic maximum (2306) in the current scheme, skipped when unchanged (see
    /// setParameter()).
    /// Takes m_objMutex (through setParameter()). Called from: any host thread.
    /// @return true when setParameter() answered 0.
    bool set2DAutoMaxStrength(int& value);
    /// Reads the 2D noise reduction manual maximum (2307) as getParameter() does.
    /// Takes m_objMutex (through getParameter()). Called from: any host thread.
    /// @return the result of getParameter().
    bool get2DManualMaxStrength(int& value);
    /// Sets the 2D noise reduction manual maximum (2307) in the current scheme, skipped when unchanged (see
    /// setParameter()).
    /// Takes m_objMutex (through setParameter()). Called from: any host thread.
    /// @return true when setParameter() answered 0.
    bool set2DManualMaxStrength(int& value);
    /// Reads the 3D noise reduction switch (2308) as getParameter() does.
    /// Takes m_objMutex (through getParameter()). Called from: any host thread.
    /// @return the result of getParameter().
    bool get3DSwitch(int& value);
    /// Sets the 3D noise reduction switch (2308) in the current scheme, skipped when unchanged (see setParameter()).
    /// Takes m_objMutex (through setParameter()). Called from: any host thread.
    /// @return true when setParameter() answered 0.
    bool set3DSwitch(int& value);
    /// Reads the 3D noise reduction mode (2309) as getParameter() does.
    /// Takes m_objMutex (through getParameter()). Called from: any host thread.
    /// @return the result of getParameter().
    bool get3DMode(int& value);
    /// Sets the 3D noise reduction mode (2309) in the current scheme, skipped when unchanged (see setParameter()).
    /// Takes m_objMutex (through setParameter()). Called from: any host thread.
    /// @return true when setParameter() answered 0.
    bool set3DMode(int& value);
    /// Reads the 3D noise reduction automatic maximum (2312) as getParameter() does.
    /// Takes m_objMutex (through getParameter()). Called from: any host thread.
    /// @return the result of getParameter().
    bool get3DAutoMaxStrength(int& value);
    /// Sets the 3D noise reduction automatic maximum (2312) in the current scheme, skipped when unchanged (see
    /// setParameter()).
    /// Takes m_objMutex (through setParameter()). Called from: any host thread.
    /// @return true when setParameter() answered 0.
    bool set3DAutoMaxStrength(int& value);
    /// Reads the 3D noise reduction manual maximum (2313) as getParameter() does.
    /// Takes m_objMutex (through getParameter()). Called from: any host thread.
    /// @return the result of getParameter().
    bool get3DManualMaxStrength(int& value);
    /// Sets the 3D noise reduction manual maximum (2313) in the current scheme, skipped when unchanged (see
    /// setParameter()).
    /// Takes m_objMutex (through setParameter()). Called from: any host thread.
    /// @return true when setParameter() answered 0.
    bool set3DManualMaxStrength(int& value);
    /// Reads the beaway (2385) as getParameter() does.
    /// Takes m_objMutex (through getParameter()). Called from: any host thread.
    /// @return the result of getParameter().
    bool getBeaway(int& value);
    /// Sets the beaway (2385) in the current scheme, skipped when unchanged (see setParameter()).
    /// Takes m_objMutex (through setParameter()). Called from: any host thread.
    /// @return true when setParameter() answered 0.
    bool setBeaway(int& value);
    /// Reads the mirror (key 2384) as getParameter() does.
    /// Takes m_objMutex (through getParameter()). Called from: any host thread.
    /// @return the result of getParameter().
    bool getMirrorValue(int& value);
    /// Sets the mirror (key 2384) and, when applied, saves the current scheme at once (flush()).
    /// Takes m_objMutex (through setParameter() and flush()). Called from: any host thread.
    /// @return true when setParameter() answered 0.
    bool setMirrorMode(int value);

    // --- schemes and the sensor thread ---
    /// Makes p_nScheme current and applies it, every record with p_bFull, else only the records that differ from the
    /// scheme switched from.
    /// Takes no lock: the caller holds m_objMutex (or runs in init, before the sensor thread starts). Called from: A
    /// host operation that holds m_objMutex, or the sensor thread once it holds it.
    /// @return 0; a failed application is reported by a check.
    int switch_to(int p_nScheme, bool p_bFull) SENSOR_REQUIRES(m_objMutex);
    /// Makes p_nScheme current with the LPR variant of its records applied.
    /// Takes no lock: the caller holds m_objMutex (or runs in init, before the sensor thread starts). Called from: A
    /// host operation that holds m_objMutex, or the sensor thread once it holds it.
    /// @return 0.
    int LPR_switch_to(int p_nScheme) SENSOR_REQUIRES(m_objMutex);
    /// Makes a scheme current (row 0 to nSchemeSum, the factory row included), waiting while a reset, revert or
    /// switch runs.
    /// Takes m_objMutex for the whole call. Called from: any host thread.
    /// @return true.
    bool setParamScheme(int p_nScheme);
    /// Reads the current scheme.
    /// Takes m_objMutex for the whole call. Called from: any host thread.
    /// @return true.
    bool getParamScheme(int& p_nScheme);
    /// Reads the number of user schemes (nSchemeSum; the factory row has that index). During a factory reset it
    /// waits for the reset and answers the count the channel came up with.
    /// Takes m_objMutex for the whole call. Called from: any host thread.
    /// @return true; false (and 0) when the channel holds no scheme store.
    bool getParamSchemeSum(int& p_nSchemeSum);
    /// Sets the parameter mode: 1 lets the sensor thread switch schemes by itself, 0 stops it; waits while a reset,
    /// revert or switch runs.
    /// Takes m_objMutex for the whole call. Called from: any host thread.
    /// @return true.
    bool setParamMode(int p_nMode);
    /// Reads the parameter mode.
    /// Takes m_objMutex for the whole call. Called from: any host thread.
    /// @return true.
    bool getParamMode(int& p_nMode);
    /// Finds the user scheme whose schedule window holds the present time.
    /// Takes no lock: the caller holds m_objMutex (or runs in init, before the sensor thread starts). Called from:
    /// The sensor thread, or a host operation that holds m_objMutex.
    /// @return 0; nScheme the scheme found, nSchedule 1 when a window holds the present time, else 0.
    int judgeCurScheme(int& nScheme, int& nSchedule) SENSOR_REQUIRES(m_objMutex);
    /// One pass of the sensor thread: waits a second (not while resetting), serves a pending field-of-view
    /// synchronisation and, in parameter mode 1, switches to the scheme the day/night state, the schedule or the LPR
    /// regime calls for.
    /// Takes m_objMutex only when it is free (TryLock); otherwise the switch is left to a later pass. Called from:
    /// The sensor thread (init() also runs one pass directly).
    /// @return 0.
    int sensorThread();

    // --- restore and reset ---
    /// Saves the current scheme's row to its file on flash, power-cut safely, after checking its schedule window.
    /// Takes m_objMutex for the whole call. Called from: any host thread.
    /// @return 0 saved, or nothing to save; 505, 506 or 507 (see paramCheck()) when the window is invalid, nothing
    /// written; 508 (RESULT_NOT_SAVED) when the row did not reach flash.
    int flush();
    /// Reverts the current scheme to its file: re-applies the saved values that differ.
    /// Takes m_objMutex for the whole call. Called from: any host thread.
    /// @return true when the re-apply succeeded or there is nothing to revert.
    bool resetToLastParameters();
    /// Sends the current scheme's stored value of one key to the ISP again, whether or not it differs, without
    /// changing the scheme.
    /// Takes m_objMutex for the whole call. Called from: any host thread.
    /// @return the apply loop's result for that record (0 success, else the negated key); -1 when the key is not in
    /// the current row.
    int restore(int p_nKey);
    /// Restores the focus mode (with a motorised lens) and, except on a thermal channel, the exposure mode to the
    /// current scheme's values (see restore()). Takes m_objMutex in each restore(), not between them. Called from: any
    /// host thread.
    /// @return true when the restores succeed.
    bool restoreAeMode();
    /// Factory reset of the channel: deletes its scheme files and runs uinit() and init() again, which writes them
    /// anew from the factory values. The channel comes up again whatever happened to the files.
    /// Takes m_objMutex for the whole reset. Called from: any host thread.
    /// @return true when the files were removed and written anew; false otherwise (see the form with a result).
    bool resetParameters();
    /// resetParameters(), with its result code in p_nResult: 0 done; 509 (RESULT_NOT_RESET) when a scheme file was
    /// not removed (the removal command failed or left it) or not written anew on flash.
    /// @return true when p_nResult is 0.
    bool resetParameters(int& p_nResult);

    // --- UI files ---
    /// The channel's UI style, adjusted to what this machine's ISP offers; waits while the video module is busy.
    /// Takes m_objMutex while it reads the stored style; the adjustment runs outside it. Called from: Any host
    /// thread.
    /// @return the style text; empty when there is none.
    std::string getUIStyleFile();
    /// The common UI file text of the UI file list entry with that id.
    /// Takes m_objMutex for the whole call. Called from: any host thread.
    /// @return the text; empty when there is no such entry.
    std::string getUICommonFile(int p_nId);
    /// The language file text of the UI file list entry with that id.
    /// Takes m_objMutex for the whole call. Called from: any host thread.
    /// @return the text; empty when there is no such entry.
    std::string getUILanguageFile(int p_nId);

    // --- lens, iris and PTZ ---
    /// Focuses far: automatic focus off, then one far step.
    /// Takes no lock (a direct ISP call). Called from: any host thread.
    /// @return the ISP's result of the step; true without a motorised lens (nothing sent).
    bool focusFar();
    /// Focuses near: automatic focus off, then one near step.
    /// Takes no lock (a direct ISP call). Called from: any host thread.
    /// @return as focusFar().
    bool focusNear();
    /// Opens the iris one step (exposure mode to manual iris first).
    /// Takes no lock (a direct ISP call). Called from: any host thread.
    /// @return true when both commands succeed.
    bool irisUp();
    /// Closes the iris one step (exposure mode to manual iris first).
    /// Takes no lock (a direct ISP call). Called from: any host thread.
    /// @return true when both commands succeed.
    bool irisDown();
    /// Zooms in one step.
    /// Takes no lock (a direct ISP call). Called from: any host thread.
    /// @return true when the ISP took the command.
    bool zoomIn();
    /// Zooms out one step.
    /// Takes no lock (a direct ISP call). Called from: any host thread.
    /// @return true when the ISP took the command.
    bool zoomOut();
    /// Reads the zoom position and its ratio.
    /// Takes no lock (a direct ISP call). Called from: any host thread.
    /// @return true when the ISP answered; without a motorised lens position 0 and true.
    bool getZoomValue(int& position, int& ratio);
    /// Sets the zoom position.
    /// Takes no lock (a direct ISP call). Called from: any host thread.
    /// @return true when the ISP took it; true without a motorised lens (nothing sent).
    bool setZoomValue(int value);
    /// Tells the ISP whether the PTZ is running.
    /// Takes no lock (a direct ISP call). Called from: any host thread.
    /// @return true when the ISP took it; true without a motorised lens.
    bool setPTZRunState(int value);
    /// Sets the focus position.
    /// Takes no lock (a direct ISP call). Called from: any host thread.
    /// @return true when the ISP took it; true without a motorised lens.
    bool setFocusValue(int value);
    /// Reads the focus position.
    /// Takes no lock (a direct ISP call). Called from: any host thread.
    /// @return true when the ISP answered; without a motorised lens value 0 and true.
    bool getFocusValue(int& value);
    /// Sets the focus mode.
    /// Takes no lock (a direct ISP call). Called from: any host thread.
    /// @return true when the ISP took it.
    bool setFocusMode(int value);
    /// Reads the focus mode.
    /// Takes no lock (a direct ISP call). Called from: any host thread.
    /// @return true when the ISP answered.
    bool getFocusMode(int& value);
    /// Sets the day/night state.
    /// Takes no lock (a direct ISP call). Called from: any host thread.
    /// @return true when the ISP took it.
    bool setDNState(int value);
    /// Reads the day/night state.
    /// Takes no lock (a direct ISP call). Called from: any host thread.
    /// @return true when the ISP answered.
    bool getDNState(int& value);
    /// Reads the auto-focus statistic.
    /// Takes no lock (a direct ISP call). Called from: any host thread.
    /// @return true when the ISP answered.
    bool getAFStatistic(unsigned& value);
    /// Reads the WDR mode from the ISP.
    /// Takes no lock (a direct ISP call). Called from: any host thread.
    /// @return true when the ISP answered.
    bool getWDR(int& value);
    /// Sets the exposure strategy.
    /// Takes no lock (a direct ISP call). Called from: any host thread.
    /// @return true when the ISP took it.
    bool setExposureStrategy(int& value);
    /// Reads the execution status of ISP command p_nCmd (0 done).
    /// Takes no lock (a direct ISP call). Called from: any host thread.
    /// @return true when the ISP answered.
    bool getCmdExecStatus(int p_nCmd, int& p_nStatus);
    /// Reads the camera module's version text.
    /// Takes no lock (a direct ISP call). Called from: any host thread.
    /// @return true when the ISP answered (p_strVersion then holds the text); on failure p_strVersion is untouched.
    bool getCameraVerInf(std::string& p_strVersion);
    /// Serves a field-of-view synchronisation: reads the channel's zoom from the sync file and applies it.
    /// Takes no lock (a direct ISP call). Called from: any host thread; sync_fov() also the sensor thread.
    /// @return true; a missing file applies nothing.
    bool sync_fov();

    // --- shutter stepping ---
    /// The position of the current shutter value in the list the ISP offers.
    /// Takes no lock of its own; setParameter() takes m_objMutex to apply the value. Called from: any host thread.
    /// @return true when the current value is in the list.
    bool getShutterValue(int& position);
    /// Applies and keeps the shutter value at that position of the list.
    /// Takes no lock of its own; setParameter() takes m_objMutex to apply the value. Called from: any host thread.
    /// @return true when it was applied.
    bool setShutterValue(int position);
    /// Steps the shutter to the next value of the list.
    /// Takes no lock of its own; setParameter() takes m_objMutex to apply the value. Called from: any host thread.
    /// @return true when a value was applied.
    bool shutterUp();
    /// Steps the shutter to the previous value of the list.
    /// Takes no lock of its own; setParameter() takes m_objMutex to apply the value. Called from: any host thread.
    /// @return true when a value was applied.
    bool shutterDown();

    // --- lights and lens state ---
    /// Reads the infrared switch from the ISP.
    /// Takes no lock. Called from: any host thread.
    /// @return true when the ISP answered.
    bool getIRSwitch(int& value);
    /// Reads the white-light switch from the ISP.
    /// Takes no lock. Called from: any host thread.
    /// @return true when the ISP answered.
    bool getWhiteSwitch(int& value);
    /// Switches the infrared light; turning it on turns the white light off first (never both on).
    /// Takes m_objMutex (through setParameter()). Called from: any host thread.
    /// @return true when applied.
    bool setIRSwitch(int value);
    /// Switches the white light; turning it on turns the infrared off first (never both on).
    /// Takes m_objMutex (through setParameter()). Called from: any host thread.
    /// @return true when applied.
    bool setWhiteSwitch(int value);
    /// Sets the white-light mode and keeps it in the current scheme.
    /// Takes m_objMutex (through setParameter()). Called from: any host thread.
    /// @return true when applied.
    bool setWhiteMode(int value);
    /// Reads the white-light mode from the ISP.
    /// Takes no lock. Called from: any host thread.
    /// @return true when the ISP answered.
    bool getWhiteMode(int& value);
    /// Sets the light type (0 to 3) and keeps it in the current scheme.
    /// Takes m_objMutex (through setParameter()). Called from: any host thread.
    /// @return true when applied; false, doing nothing, above 3.
    bool setLightType(int value);
    /// Reads the light type from the ISP.
    /// Takes no lock. Called from: any host thread.
    /// @return true when the ISP answered.
    bool getLightType(int& value);
    /// Reads the iris value from the ISP.
    /// Takes no lock. Called from: any host thread.
    /// @return true when the ISP answered.
    bool getIrisValue(int& value);
    /// Sets the iris value.
    /// Takes no lock. Called from: any host thread.
    /// @return true when applied.
    bool setIrisValue(int value);
    /// Reads whether the heater is on.
    /// Takes no lock. Called from: any host thread.
    /// @return true when the ISP answered.
    bool getHeatStatus(bool& status);
    /// Reads the temperature.
    /// Takes no lock. Called from: any host thread.
    /// @return true when the ISP answered.
    bool getTempValue(int& value);
    /// Sends the infrared LED record at p_pInfo to the ISP.
    /// Takes no lock. Called from: any host thread.
    /// @return true when the ISP took it.
    bool setIrLedInfo(void* p_pInfo);

    /// Pending pass-through key command (8104, field-of-view sync) for another channel's sensor thread; -1 none.
    /// Shared by every controller of the process; read and written atomically from any thread, without a lock.
    static std::atomic<int> m_nPassKeycmd;
    /// The channel (1-based) whose sensor thread must serve m_nPassKeycmd; -1 none. Shared and atomic like it.
    static std::atomic<int> m_nChanneldDosomething;

private:
    friend struct ISensorControllerTestAccess;

    // Scheme file of row p_nScheme of this channel, formatted into p_szPath.
    void formatSchemeFileName(u32 p_nScheme, char* p_szPath, unsigned p_nSize) const;
    // Row p_nScheme of the store, or null when there is no such row.
    KeyVal* schemeRow(u32 p_nScheme) const SENSOR_REQUIRES(m_objMutex);
    // Runs the shell command that deletes this channel's scheme files (rows 0 to 3, or every thermal file).
    // True when it answered 0 and none of the first p_nSchemeSum rows' files is left; a check names one that is.
    bool deleteSchemeFiles(u32 p_nSchemeSum);
    // True while init's arrays are held: uinit releases them once, however often it is called.
    bool holdsChannelResources() const SENSOR_REQUIRES(m_objMutex);
    // Reads row p_nScheme's file into m_pstKeyValTmp over a copy of the cached row.
    void loadSchemeFileToTmp(u32 p_nScheme) SENSOR_REQUIRES(m_objMutex);
    // The apply loop of setParameters, for callers that already hold m_objMutex.
    int applyParameters(KeyVal* p_pKeyval, u32 p_nKeyValNum, bool p_bSave) SENSOR_REQUIRES(m_objMutex);
    // The sensor pass's choice and switch by day/night state, schedule or LPR regime; under m_objMutex.
    void switchByMode() SENSOR_REQUIRES(m_objMutex);
    bool isBusy() const { return 0 != (m_byStatus.load() & STATUS_BUSY); }
    bool isSwitchHeld() const { return 0 != (m_byStatus.load() & STATUS_HOLD_SWITCH); }
    void setStatus(u32 p_nBits) { m_byStatus.fetch_or(p_nBits); }
    void clearStatus(u32 p_nBits) { m_byStatus.fetch_and(~p_nBits); }
    // Cached value of p_nKey in the current row, or p_nDefault when absent.
    u32 cachedValue(u32 p_nKey, u32 p_nDefault) SENSOR_REQUIRES(m_objMutex);

    SysConfig m_stSysConf;
    int m_nCameraID;
    QVMutex m_objMutex;
    GThread* m_pSensorThread;
    std::atomic<int> m_nLastScheme;
    std::atomic<int> m_nCurScheme;
    std::atomic<int> m_nParamMode;
    KeyVal** m_ppUserKeyVal SENSOR_GUARDED_BY(m_objMutex) SENSOR_PT_GUARDED_BY(m_objMutex);
    KeyVal* m_pstKeyValTmp SENSOR_GUARDED_BY(m_objMutex) SENSOR_PT_GUARDED_BY(m_objMutex);
    KeyVal* m_pFctKeyVal SENSOR_GUARDED_BY(m_objMutex) SENSOR_PT_GUARDED_BY(m_objMutex);
    u32 m_nKeyValSum SENSOR_GUARDED_BY(m_objMutex);
    KeyVal* m_pLprKeyVal SENSOR_GUARDED_BY(m_objMutex) SENSOR_PT_GUARDED_BY(m_objMutex);
    keycmd* m_pKeyCmdMap SENSOR_GUARDED_BY(m_objMutex) SENSOR_PT_GUARDED_BY(m_objMutex);
    u32 m_nVersion;
    VideoStreamModule* m_pVideoStreamModule;
    MachineInfo m_objMachineInfo;
    std::atomic<u32> m_byStatus;
    u32 m_nKeyCmdSum SENSOR_GUARDED_BY(m_objMutex);
    u32 m_nLastSchedule SENSOR_GUARDED_BY(m_objMutex);
    // The flags below are written by init, uinit and a factory reset while host threads (direct lens calls,
    // accessors) and the sensor thread may read them.
    std::atomic<bool> m_bLprMode;
    std::atomic<bool> m_bShowWDRFalg;
    std::atomic<bool> m_bScheduleSwitch;
    std::atomic<bool> m_bDNSwitch;
    std::atomic<bool> m_bisLimitedIrPower;
    std::atomic<bool> m_bHasLensId;
    std::atomic<bool> m_bForceShutterCmd;
    std::atomic<bool> m_bThermal;
    std::atomic<bool> m_bShowLDCFlag;
    // The module id getSensorType answers, kept apart from m_stSysConf, which a factory reset clears and
    // refills while host threads ask.
    std::atomic<int> m_nSensorType;
    // A setChannelID the device refused: init brings nothing up until a valid channel is set.
    std::atomic<bool> m_bChannelRefused;
    // Scheme files the last init found missing and could not write: a factory reset that left any did not happen.
    std::atomic<u32> m_nUnwrittenSchemeFiles;
    SensorZoomFocusParam m_objZoomFocusParam;
    // The lock flag of m_objZoomFocusParam as every ISP command reads it, from any thread.
    std::atomic<bool> m_bZoomFocusLocked;
    // Key positions in the scheme rows and the key-command map, and what parsing the styles gave.
    ControllerCaches* m_pCaches = nullptr;
    int rowKeyPos(u32 p_nScheme, const KeyVal* p_pRow, u32 p_nKey) SENSOR_REQUIRES(m_objMutex);
    void indexRow(u32 p_nScheme) SENSOR_REQUIRES(m_objMutex);
};
