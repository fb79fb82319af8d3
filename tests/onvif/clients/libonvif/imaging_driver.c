/* Debian's libonvif through its C API, as a program of its own would use it: the device address given (no
 * discovery), the time offset learned, the device, capabilities and the media profile of one channel read, then
 * the four values libonvif knows read, optionally set, and read again.
 *   imaging_driver DEVICE_XADDR USER PASSWORD PROFILE_INDEX [BRIGHTNESS CONTRAST SATURATION SHARPNESS]
 * Prints "brightness=B contrast=C saturation=S sharpness=H" after the set, or "error: ..." and exits 1. */
#include <onvif.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int fail(const char *p_szStep, const struct OnvifData *p_pData)
{
    printf("error: %s: %s\n", p_szStep, p_pData->last_error);
    return 1;
}

int main(int argc, char **argv)
{
    if (argc != 5 && argc != 9) {
        fprintf(stderr, "usage: %s DEVICE_XADDR USER PASSWORD PROFILE_INDEX [B C S H]\n", argv[0]);
        return 2;
    }
    struct OnvifData *pData = calloc(1, sizeof(struct OnvifData));
    if (!pData) return 2;
    snprintf(pData->xaddrs, sizeof(pData->xaddrs), "%s", argv[1]);
    /* The request line libonvif sends to the device service, made from the address as discovery would. */
    snprintf(pData->device_service, sizeof(pData->device_service), "%s", argv[1]);
    extractOnvifService(pData->device_service, true);
    snprintf(pData->username, sizeof(pData->username), "%s", argv[2]);
    snprintf(pData->password, sizeof(pData->password), "%s", argv[3]);
    const int nProfile = atoi(argv[4]);

    if (getTimeOffset(pData)) return fail("get time offset", pData);
    if (getDeviceInformation(pData)) return fail("get device information", pData);
    if (getCapabilities(pData)) return fail("get capabilities", pData);
    if (getProfileToken(pData, nProfile)) return fail("get profile token", pData);
    if (getProfile(pData)) return fail("get profile", pData);
    if (getOptions(pData)) return fail("get options", pData);
    if (getImagingSettings(pData)) return fail("get imaging settings", pData);
    if (argc == 9) {
        pData->brightness = atoi(argv[5]);
        pData->contrast = atoi(argv[6]);
        pData->saturation = atoi(argv[7]);
        pData->sharpness = atoi(argv[8]);
        if (setImagingSettings(pData)) return fail("set imaging settings", pData);
        if (getImagingSettings(pData)) return fail("get imaging settings after the set", pData);
    }
    printf("source=%s brightness=%d contrast=%d saturation=%d sharpness=%d brightness_range=%d..%d\n",
           pData->videoSourceConfigurationToken, pData->brightness, pData->contrast, pData->saturation,
           pData->sharpness, pData->brightness_min, pData->brightness_max);
    free(pData);
    return 0;
}
