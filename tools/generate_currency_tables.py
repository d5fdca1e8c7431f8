#!/usr/bin/env python3
"""Writes the case lists of the Currency and CurrencyLocale enumerations.

Locale case names are the English display names that ICU gives, in lower camel case: a script that the language is
written in by default is left out first (the rule of fnd::Locale::localizedString), and letters outside A to Z are
dropped; where leaving the script out would repeat an earlier name, it stays. Currency case names are the ISO 4217
names of the iso-codes package in lower camel case, with accented letters kept and parenthesised abbreviations dropped.

Run from the repository root after changing a list below: python3 tools/generate_currency_tables.py
Needs the ICU shared library and the iso-codes package; the output is checked in.
"""

import ctypes
import glob
import json
import os
import re
import sys

OUTPUT_DIR = os.path.join("src", "Components", "Currency")
ISO_4217 = "/usr/share/iso-codes/json/iso_4217.json"

LOCALE_IDENTIFIERS = [
    "af", "af_NA", "af_ZA", "agq", "agq_CM", "ak", "ak_GH", "sq", "sq_AL", "sq_XK", "sq_MK", "am", "am_ET", "ar",
    "ar_DZ", "ar_BH", "ar_TD", "ar_KM", "ar_DJ", "ar_EG", "ar_ER", "ar_IQ", "ar_IL", "ar_JO", "ar_KW", "ar_LB",
    "ar_LY", "ar_MR", "ar_MA", "ar_OM", "ar_PS", "ar_QA", "ar_SA", "ar_SO", "ar_SS", "ar_SD", "ar_SY", "ar_TN",
    "ar_AE", "ar_EH", "ar_001", "ar_YE", "hy", "hy_AM", "as", "as_IN", "asa", "asa_TZ", "az_Latn", "az_Latn_AZ",
    "az_Cyrl", "az_Cyrl_AZ", "ksf", "ksf_CM", "bm_Latn", "bm_Latn_ML", "bas", "bas_CM", "eu", "eu_ES", "be",
    "be_BY", "bem", "bem_ZM", "bez", "bez_TZ", "bn", "bn_BD", "bn_IN", "brx", "brx_IN", "bs_Latn", "bs_Latn_BA",
    "bs_Cyrl", "bs_Cyrl_BA", "br", "br_FR", "bg", "bg_BG", "my", "my_MM", "ca", "ca_AD", "ca_FR", "ca_IT", "ca_ES",
    "tzm_Latn", "tzm_Latn_MA", "ckb", "ckb_IR", "ckb_IQ", "chr", "chr_US", "cgg", "cgg_UG", "zh", "zh_Hans_CN",
    "zh_Hant_HK", "zh_Hant_MO", "zh_Hans", "zh_Hans_HK", "zh_Hans_MO", "zh_Hans_SG", "zh_Hant_TW", "zh_Hant", "ksh",
    "ksh_DE", "kw", "kw_GB", "hr", "hr_BA", "hr_HR", "cs", "cs_CZ", "da", "da_DK", "da_GL", "dua", "dua_CM", "nl",
    "nl_AW", "nl_BE", "nl_BQ", "nl_CW", "nl_NL", "nl_SX", "nl_SR", "dz", "dz_BT", "ebu", "ebu_KE", "en", "en_AL",
    "en_AS", "en_AD", "en_AI", "en_AG", "en_AU", "en_AT", "en_BS", "en_BB", "en_BE", "en_BZ", "en_BM", "en_BA",
    "en_BW", "en_IO", "en_VG", "en_CM", "en_CA", "en_KY", "en_CX", "en_CC", "en_CK", "en_HR", "en_CY", "en_CZ",
    "en_DK", "en_DG", "en_DM", "en_ER", "en_EE", "en_150", "en_FK", "en_FJ", "en_FI", "en_FR", "en_GM", "en_DE",
    "en_GH", "en_GI", "en_GR", "en_GD", "en_GU", "en_GG", "en_GY", "en_HK", "en_HU", "en_IS", "en_IN", "en_IE",
    "en_IM", "en_IL", "en_IT", "en_JM", "en_JE", "en_KE", "en_KI", "en_LV", "en_LS", "en_LR", "en_LT", "en_LU",
    "en_MO", "en_MG", "en_MW", "en_MY", "en_MT", "en_MH", "en_MU", "en_FM", "en_ME", "en_MS", "en_NA", "en_NR",
    "en_NL", "en_NZ", "en_NG", "en_NU", "en_NF", "en_MP", "en_NO", "en_PK", "en_PW", "en_PG", "en_PH", "en_PN",
    "en_PL", "en_PT", "en_PR", "en_RO", "en_RU", "en_RW", "en_WS", "en_SC", "en_SL", "en_SG", "en_SX", "en_SK",
    "en_SI", "en_SB", "en_ZA", "en_SS", "en_ES", "en_SH", "en_KN", "en_LC", "en_VC", "en_SD", "en_SZ", "en_SE",
    "en_CH", "en_TZ", "en_TK", "en_TO", "en_TT", "en_TR", "en_TC", "en_TV", "en_UM", "en_VI", "en_UG", "en_GB",
    "en_US", "en_US_POSIX", "en_VU", "en_001", "en_ZM", "en_ZW", "eo", "et", "et_EE", "ee", "ee_GH", "ee_TG", "ewo",
    "ewo_CM", "fo", "fo_FO", "fil", "fil_PH", "fi", "fi_FI", "fr", "fr_DZ", "fr_BE", "fr_BJ", "fr_BF", "fr_BI",
    "fr_CM", "fr_CA", "fr_CF", "fr_TD", "fr_KM", "fr_CG", "fr_CD", "fr_CI", "fr_DJ", "fr_GQ", "fr_FR", "fr_GF",
    "fr_PF", "fr_GA", "fr_GP", "fr_GN", "fr_HT", "fr_LU", "fr_MG", "fr_ML", "fr_MQ", "fr_MR", "fr_MU", "fr_YT",
    "fr_MC", "fr_MA", "fr_NC", "fr_NE", "fr_RE", "fr_RW", "fr_SN", "fr_SC", "fr_BL", "fr_MF", "fr_PM", "fr_CH",
    "fr_SY", "fr_TG", "fr_TN", "fr_VU", "fr_WF", "fur", "fur_IT", "ff", "ff_CM", "ff_GN", "ff_MR", "ff_SN", "gl",
    "gl_ES", "lg", "lg_UG", "ka", "ka_GE", "de", "de_AT", "de_BE", "de_DE", "de_LI", "de_LU", "de_CH", "el",
    "el_CY", "el_GR", "gu", "gu_IN", "guz", "guz_KE", "ha_Latn", "ha_Latn_GH", "ha_Latn_NE", "ha_Latn_NG", "haw",
    "haw_US", "he", "he_IL", "hi", "hi_IN", "hu", "hu_HU", "is", "is_IS", "ig", "ig_NG", "smn", "smn_FI", "id",
    "id_ID", "iu", "iu_Cans", "iu_Cans_CA", "ga", "ga_IE", "it", "it_IT", "it_SM", "it_CH", "ja", "ja_JP", "dyo",
    "dyo_SN", "kea", "kea_CV", "kab", "kab_DZ", "kkj", "kkj_CM", "kl", "kl_GL", "kln", "kln_KE", "kam", "kam_KE",
    "kn", "kn_IN", "ks", "ks_Arab", "ks_Arab_IN", "kk_Cyrl", "kk_Cyrl_KZ", "km", "km_KH", "ki", "ki_KE", "rw",
    "rw_RW", "kok", "kok_IN", "ko", "ko_KP", "ko_KR", "khq", "khq_ML", "ses", "ses_ML", "nmg", "nmg_CM", "ky_Cyrl",
    "ky_Cyrl_KG", "lkt", "lkt_US", "lag", "lag_TZ", "lo", "lo_LA", "lv", "lv_LV", "ln", "ln_AO", "ln_CF", "ln_CG",
    "ln_CD", "lt", "lt_LT", "dsb", "dsb_DE", "lu", "lu_CD", "luo", "luo_KE", "lb", "lb_LU", "luy", "luy_KE", "mk",
    "mk_MK", "jmc", "jmc_TZ", "mgh", "mgh_MZ", "kde", "kde_TZ", "mg", "mg_MG", "ms_Latn", "ms_Arab", "ms_Arab_BN",
    "ms_Arab_MY", "ms_Latn_BN", "ms_Latn_MY", "ms_Latn_SG", "ml", "ml_IN", "mt", "mt_MT", "gv", "gv_IM", "mr",
    "mr_IN", "mas", "mas_KE", "mas_TZ", "mer", "mer_KE", "mgo", "mgo_CM", "mn_Cyrl", "mn_Cyrl_MN", "mfe", "mfe_MU",
    "mua", "mua_CM", "naq", "naq_NA", "ne", "ne_IN", "ne_NP", "nnh", "nnh_CM", "jgo", "jgo_CM", "nd", "nd_ZW", "se",
    "se_FI", "se_NO", "se_SE", "nb", "nb_NO", "nb_SJ", "nn", "nn_NO", "nus", "nus_SD", "nyn", "nyn_UG", "or",
    "or_IN", "om", "om_ET", "om_KE", "os", "os_GE", "os_RU", "ps", "ps_AF", "fa", "fa_AF", "fa_IR", "pl", "pl_PL",
    "pt", "pt_AO", "pt_BR", "pt_CV", "pt_GW", "pt_MO", "pt_MZ", "pt_PT", "pt_ST", "pt_TL", "pa_Guru", "pa_Arab",
    "pa_Arab_PK", "pa_Guru_IN", "qu", "qu_BO", "qu_EC", "qu_PE", "ro", "ro_MD", "ro_RO", "rm", "rm_CH", "rof",
    "rof_TZ", "rn", "rn_BI", "ru", "ru_BY", "ru_KZ", "ru_KG", "ru_MD", "ru_RU", "ru_UA", "rwk", "rwk_TZ", "sah",
    "sah_RU", "saq", "saq_KE", "sg", "sg_CF", "sbp", "sbp_TZ", "gd", "gd_GB", "seh", "seh_MZ", "sr_Cyrl",
    "sr_Cyrl_BA", "sr_Cyrl_XK", "sr_Latn", "sr_Latn_BA", "sr_Latn_XK", "sr_Latn_ME", "sr_Latn_RS", "sr_Cyrl_ME",
    "sr_Cyrl_RS", "ksb", "ksb_TZ", "sn", "sn_ZW", "ii", "ii_CN", "si", "si_LK", "sk", "sk_SK", "sl", "sl_SI", "xog",
    "xog_UG", "so", "so_DJ", "so_ET", "so_KE", "so_SO", "es", "es_AR", "es_BO", "es_IC", "es_EA", "es_CL", "es_CO",
    "es_CR", "es_CU", "es_DO", "es_EC", "es_SV", "es_GQ", "es_GT", "es_HN", "es_419", "es_MX", "es_NI", "es_PA",
    "es_PY", "es_PE", "es_PH", "es_PR", "es_ES", "es_US", "es_UY", "es_VE", "zgh", "zgh_MA", "sw", "sw_CD", "sw_KE",
    "sw_TZ", "sw_UG", "sv", "sv_AX", "sv_FI", "sv_SE", "gsw", "gsw_FR", "gsw_LI", "gsw_CH", "shi_Latn",
    "shi_Latn_MA", "shi_Tfng", "shi_Tfng_MA", "dav", "dav_KE", "tg_Cyrl", "tg_Cyrl_TJ", "ta", "ta_IN", "ta_MY",
    "ta_SG", "ta_LK", "twq", "twq_NE", "te", "te_IN", "teo", "teo_KE", "teo_UG", "th", "th_TH", "bo", "bo_CN",
    "bo_IN", "ti", "ti_ER", "ti_ET", "to", "to_TO", "tr", "tr_CY", "tr_TR", "tk_Latn", "tk_Latn_TM", "uk", "uk_UA",
    "hsb", "hsb_DE", "ur", "ur_IN", "ur_PK", "ug", "ug_Arab", "ug_Arab_CN", "uz_Cyrl", "uz_Arab", "uz_Arab_AF",
    "uz_Latn", "uz_Latn_UZ", "uz_Cyrl_UZ", "vai_Vaii", "vai_Latn", "vai_Latn_LR", "vai_Vaii_LR", "vi", "vi_VN",
    "vun", "vun_TZ", "wae", "wae_CH", "cy", "cy_GB", "fy", "fy_NL", "yav", "yav_CM", "yi", "yi_001", "yo", "yo_BJ",
    "yo_NG", "dje", "dje_NE", "zu", "zu_ZA",
]

CURRENCY_CODES = [
    "AFN", "DZD", "ARS", "AMD", "AWG", "AUD", "AZN", "BSD", "BHD", "THB", "PAB", "BBD", "BYN", "BZD", "BMD", "BOB",
    "VEF", "BRL", "BND", "BGN", "BIF", "CVE", "CAD", "KYD", "CLP", "COP", "KMF", "CDF", "BAM", "NIO", "CRC", "CUP",
    "CZK", "GMD", "DKK", "MKD", "DJF", "STN", "USD", "DOP", "VND", "XCD", "EGP", "SVC", "ETB", "EUR", "FKP", "FJD",
    "HUF", "GHS", "GIP", "HTG", "PYG", "GNF", "GYD", "HKD", "UAH", "ISK", "INR", "IRR", "IQD", "JMD", "JOD", "KES",
    "PGK", "HRK", "KWD", "AOA", "MMK", "LAK", "GEL", "LBP", "ALL", "HNL", "SLL", "LRD", "LYD", "SZL", "LSL", "MGA",
    "MWK", "MYR", "MUR", "MXN", "MXV", "MDL", "MAD", "MZN", "BOV", "NGN", "ERN", "NAD", "NPR", "ANG", "ILS", "TWD",
    "NZD", "BTN", "KPW", "NOK", "MRU", "TOP", "PKR", "MOP", "CUC", "UYU", "PHP", "GBP", "BWP", "QAR", "GTQ", "ZAR",
    "OMR", "KHR", "RON", "MVR", "IDR", "RUB", "RWF", "SHP", "SAR", "RSD", "SCR", "SGD", "PEN", "SBD", "KGS", "SOS",
    "TJS", "SSP", "LKR", "SDG", "SRD", "SEK", "CHF", "SYP", "BDT", "WST", "TZS", "KZT", "TTD", "MNT", "TND", "TRY",
    "TMT", "AED", "UGX", "CLF", "COU", "UYI", "UZS", "VUV", "CHE", "CHW", "KRW", "YER", "JPY", "CNY", "ZMW", "ZWL",
    "PLN",
]

# Names that differ from what the data gives: older display names and spellings that callers already use, and
# currencies missing from the current ISO list or listed under a longer name.
LOCALE_NAMES = {"bn": "bengali", "bn_BD": "bengaliBangladesh", "bn_IN": "engaliIndia"}
CURRENCY_NAMES = {"USD": "Dollar", "VEF": "Bolívar"}

# Names the rule must give; a change of the ICU data that breaks one of them needs a look.
EXPECTED_LOCALE_NAMES = {
    "af": "afrikaans", "af_NA": "afrikaansNamibia", "az_Latn": "azerbaijani", "az_Cyrl": "azerbaijaniCyrillic",
    "zh_Hans_CN": "chineseChina", "zh_Hans": "chineseSimplified", "zh_Hans_HK": "chineseSimplifiedHongKongSarChina",
    "zh_Hant_HK": "chineseHongKongSarChina", "zh_Hant": "chineseTraditional", "sr_Cyrl": "serbian",
    "sr_Latn": "serbianLatin", "ar_001": "arabicWorld", "en_150": "englishEurope", "es_419": "spanishLatinAmerica",
    "en_US": "englishUnitedStates", "en_US_POSIX": "englishUnitedStatesComputer", "nl_CW": "dutchCuraao",
    "fr_CI": "frenchCteDivoire", "nb": "norwegianBokml", "sv_AX": "swedishlandIslands", "brx": "bodo",
    "zu_ZA": "zuluSouthAfrica",
}
EXPECTED_CURRENCY_NAMES = {
    "AFN": "afghani", "DZD": "algerianDinar", "THB": "baht", "BAM": "convertibleMark", "EUR": "euro",
    "MXV": "mexicanUnidadDeInversion", "BOV": "mvdol", "KPW": "northKoreanWon", "GBP": "poundSterling",
    "UYI": "uruguayPesoEnUnidadesIndexadas", "CHE": "wirEuro", "CHW": "wirFranc", "KRW": "won", "JPY": "yen",
    "CNY": "yuanRenminbi", "PLN": "zloty",
}


class Icu:
    """The few ICU C functions the locale names need, from the installed shared library."""

    def __init__(self):
        paths = sorted(glob.glob("/usr/lib/*/libicuuc.so.[0-9]*") + glob.glob("/usr/lib/libicuuc.so.[0-9]*"))
        if not paths:
            sys.exit("the ICU shared library (libicuuc) is not installed")
        match = re.search(r"libicuuc\.so\.(\d+)", paths[-1])
        self.library = ctypes.CDLL(paths[-1])
        self.suffix = "_" + match.group(1)
        status = ctypes.POINTER(ctypes.c_int)
        self.open = self.function("uldn_open", ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int, status)
        self.display = self.function("uldn_localeDisplayName", ctypes.c_int32, ctypes.c_void_p, ctypes.c_char_p,
                                     ctypes.c_void_p, ctypes.c_int32, status)
        self.likely = self.function("uloc_addLikelySubtags", ctypes.c_int32, ctypes.c_char_p, ctypes.c_char_p,
                                    ctypes.c_int32, status)
        self.standard_names = self.names(0)  # ULDN_STANDARD_NAMES: "Chinese (Simplified)"
        self.dialect_names = self.names(1)  # ULDN_DIALECT_NAMES: "Simplified Chinese"

    def function(self, name, result, *arguments):
        function = getattr(self.library, name + self.suffix)
        function.restype = result
        function.argtypes = list(arguments)
        return function

    def names(self, handling):
        status = ctypes.c_int(0)
        names = self.open(b"en", handling, ctypes.byref(status))
        self.check(status, "uldn_open")
        return names

    @staticmethod
    def check(status, what):
        if status.value > 0:
            sys.exit(f"{what} failed with ICU error {status.value}")

    def display_name(self, identifier, names=None):
        buffer = (ctypes.c_uint16 * 256)()
        status = ctypes.c_int(0)
        length = self.display(names or self.standard_names, identifier.encode(), buffer, 256, ctypes.byref(status))
        self.check(status, "uldn_localeDisplayName")
        return bytes(buffer)[: 2 * length].decode("utf-16-le")

    def likely_script(self, language, region):
        buffer = ctypes.create_string_buffer(157)
        status = ctypes.c_int(0)
        self.likely("_".join(filter(None, [language, region])).encode(), buffer, 157, ctypes.byref(status))
        self.check(status, "uloc_addLikelySubtags")
        return split_identifier(buffer.value.decode())[1]


def split_identifier(identifier):
    """Language, script, region and variant of an identifier such as "zh_Hans_HK" or "en_US_POSIX"."""
    parts = identifier.split("_")
    language, rest = parts[0], parts[1:]
    script = rest.pop(0) if rest and len(rest[0]) == 4 and rest[0].isalpha() else ""
    region = rest.pop(0) if rest and (len(rest[0]) == 2 or (len(rest[0]) == 3 and rest[0].isdigit())) else ""
    return language, script, region, "_".join(rest)


def shown_identifier(icu, identifier):
    """The identifier without a script that goes without saying: the language's default one (in the region, when
    one is named), unless the language has a name of its own in that script ("Simplified Chinese")."""
    language, script, region, variant = split_identifier(identifier)
    if not script or icu.likely_script(language, region) != script:
        return identifier
    if not region:
        with_script = f"{language}_{script}"
        if icu.display_name(with_script, icu.dialect_names) != icu.display_name(with_script):
            return identifier
    return "_".join(filter(None, [language, region, variant]))


def lower_camel_case(name, keeps_letter):
    # An apostrophe does not start a word: "Côte d’Ivoire" gives "CteDivoire".
    words = [word for word in re.split(r"[^\w’']+", name) if word]
    joined = "".join(word[:1].upper() + word[1:].lower() for word in words)
    joined = "".join(c for c in joined if keeps_letter(c))
    return joined[:1].lower() + joined[1:]


def locale_case_names(icu):
    def ascii_letter(c):
        return c.isascii() and c.isalpha()

    names = []
    for identifier in LOCALE_IDENTIFIERS:
        name = LOCALE_NAMES.get(identifier)
        name = name or lower_camel_case(icu.display_name(shown_identifier(icu, identifier)), ascii_letter)
        if name in names:
            # "ks_Arab" next to "ks": the script tells them apart.
            name = lower_camel_case(icu.display_name(identifier), ascii_letter)
        names.append(name)
    return names


def currency_case_names():
    with open(ISO_4217, encoding="utf-8") as file:
        iso_names = {entry["alpha_3"]: entry["name"] for entry in json.load(file)["4217"]}
    names = []
    for code in CURRENCY_CODES:
        name = CURRENCY_NAMES.get(code) or iso_names.get(code)
        if name is None:
            sys.exit(f"no name for the currency {code}")
        names.append(lower_camel_case(re.sub(r"\s*\([^)]*\)", "", name), str.isalpha))
    return names


def check_names(kind, raw_values, names, expected):
    if len(set(names)) != len(names):
        sys.exit(f"{kind}: case names repeat: {sorted({n for n in names if names.count(n) > 1})}")
    if len(set(raw_values)) != len(raw_values):
        sys.exit(f"{kind}: raw values repeat")
    for raw, name in zip(raw_values, names):
        if raw in expected and expected[raw] != name:
            sys.exit(f"{kind}: {raw} is named {name}, expected {expected[raw]}")


def write(file_name, macro, raw_values, names):
    path = os.path.join(OUTPUT_DIR, file_name)
    with open(path, "w", encoding="utf-8") as file:
        file.write("// Generated by tools/generate_currency_tables.py; do not edit.\n")
        file.write(f"// {macro}(caseName, rawValue) for every case, in case order.\n")
        for raw, name in zip(raw_values, names):
            file.write(f'{macro}({name}, "{raw}")\n')
    print(f"wrote {path}: {len(names)} cases")


def main():
    if not os.path.isdir(OUTPUT_DIR):
        sys.exit("run this from the repository root")
    icu = Icu()
    locale_names = locale_case_names(icu)
    check_names("locales", LOCALE_IDENTIFIERS, locale_names, EXPECTED_LOCALE_NAMES)
    currency_names = currency_case_names()
    check_names("currencies", CURRENCY_CODES, currency_names, EXPECTED_CURRENCY_NAMES)
    if currency_names != sorted(currency_names, key=str.lower):
        sys.exit("currencies: the codes are not in the alphabetical order of their names")
    write("CurrencyLocaleCases.inc", "BRIVANT_CURRENCY_LOCALE", LOCALE_IDENTIFIERS, locale_names)
    write("CurrencyCases.inc", "BRIVANT_CURRENCY", CURRENCY_CODES, currency_names)


if __name__ == "__main__":
    main()
