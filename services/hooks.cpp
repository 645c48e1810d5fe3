// Hook sites and function-entry plugins. A site fires only while its code still carries the
// expected signature, so a plugin never runs over code that changed under it.
#include "services/hooks.h"
#include "core/cpu/cpu.h"
#include "core/crc.h"
#include "core/machine.h"
#include "core/ring.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>

bool cyc_hooks_armed;
bool cyc_hook_hit;
int cyc_hook_passed = -1;

namespace {

constexpr int kMaxPlugins = 128;
constexpr int kPluginsPerSite = 8;

struct PluginRow {
    const char *name;
    i16 address;
    i32 enabled;
    FunctionEntryPluginFn cb;
};

struct SiteRecord {
    i32 plugins[kPluginsPerSite];
    i32 plugin_count;
    u32 calls_frame;
    u32 handled_frame;
    HookSiteStats stats;
};

PluginRow s_plugins[kMaxPlugins];
int s_plugin_count;
int s_enabled_count;
u64 s_handled_total;
FunctionHookListenerFn s_listener;

const CycHookSite *s_sites;
u32 s_site_count;
SiteRecord *s_records;
u8 s_bitmap[8192];
HookSiteStats s_totals;
bool s_validated;
bool s_suspended;

PluginRow *find_plugin(const char *name) {
    for (int i = 0; i < s_plugin_count; i++)
        if (s_plugins[i].name && strcmp(s_plugins[i].name, name) == 0) return &s_plugins[i];
    return nullptr;
}

void update_armed() {
    cyc_hooks_armed = s_validated && !s_suspended && s_site_count > 0 && s_enabled_count > 0;
    if (!cyc_hooks_armed) cyc_hook_passed = -1;
}

} // namespace

int nes_mod_register_function_entry_plugin(const char *name, int address,
                                           FunctionEntryPluginFn cb) {
    if (!name || !name[0] || !cb) return 0;
    if (PluginRow *row = find_plugin(name))
        return row->address == (i16)address && row->cb == cb ? 1 : 0;
    if (s_plugin_count == kMaxPlugins) return 0;
    s_plugins[s_plugin_count++] = PluginRow{name, (i16)address, 0, cb};
    return 1;
}

int nes_mod_set_function_hook_enabled(const char *name, int enabled) {
    PluginRow *row = name ? find_plugin(name) : nullptr;
    if (!row) return 0;
    int now = enabled ? 1 : 0;
    if (row->enabled != now) {
        row->enabled = now;
        s_enabled_count += now ? 1 : -1;
        if (s_listener) s_listener();
    }
    return 1;
}

void nes_mod_disable_all_function_hooks() {
    for (int i = 0; i < s_plugin_count; i++) s_plugins[i].enabled = 0;
    s_enabled_count = 0;
    if (s_listener) s_listener();
}

int nes_mod_function_hook_enabled(const char *name) {
    PluginRow *row = name ? find_plugin(name) : nullptr;
    return row ? row->enabled : 0;
}

int nes_mod_function_entry(u16 pc) {
    if (s_enabled_count == 0) return 0;
    for (int i = 0; i < s_plugin_count; i++) {
        const PluginRow &row = s_plugins[i];
        if (!row.enabled || (u16)row.address != pc) continue;
        if (row.cb(pc)) {
            s_handled_total++;
            return 1;
        }
    }
    return 0;
}

u64 nes_mod_function_hook_hits() { return s_handled_total; }
int nes_mod_function_hook_count() { return s_plugin_count; }
int nes_mod_function_hooks_active() { return s_enabled_count; }

int nes_mod_function_hook_at(int i, const char **name, u16 *address, i32 *enabled,
                             FunctionEntryPluginFn *cb) {
    if (i < 0 || i >= s_plugin_count) return 0;
    if (name) *name = s_plugins[i].name;
    if (address) *address = (u16)s_plugins[i].address;
    if (enabled) *enabled = s_plugins[i].enabled;
    if (cb) *cb = s_plugins[i].cb;
    return 1;
}

void nes_mod_function_hooks_set_listener(FunctionHookListenerFn fn) { s_listener = fn; }

bool cyc_hooks_validate_sites(const CycHookSite *sites, u32 count) {
    free(s_records);
    s_records = nullptr;
    s_sites = sites;
    s_site_count = sites ? count : 0;
    memset(s_bitmap, 0, sizeof s_bitmap);
    s_totals = HookSiteStats{};
    if (s_site_count) {
        s_records = (SiteRecord *)calloc(s_site_count, sizeof(SiteRecord));
        if (!s_records) {
            // Without records no site can fire: hooks stay off, and only a run that needs them
            // (a registered plugin) is refused.
            fprintf(stderr, "[cyc hooks] cannot allocate the records of %u hook sites; hooks are off\n",
                   s_site_count);
            s_sites = nullptr;
            s_site_count = 0;
            s_validated = false;
            s_listener = update_armed;
            update_armed();
            return s_plugin_count == 0;
        }
    }
    for (u32 i = 0; i < s_site_count; i++)
        s_bitmap[s_sites[i].address >> 3] |= (u8)(1 << (s_sites[i].address & 7));
    bool ok = true;
    for (int p = 0; p < s_plugin_count; p++) {
        const PluginRow &row = s_plugins[p];
        bool matched = false;
        for (u32 i = 0; i < s_site_count; i++) {
            const CycHookSite &site = s_sites[i];
            bool by_name = site.name && row.name && strcmp(site.name, row.name) == 0;
            bool by_address = !site.name && (u16)row.address == site.address;
            if (!by_name && !by_address) continue;
            if (by_name && (u16)row.address != site.address) {
                fprintf(stderr, "[cyc hooks] plugin %s registered at $%04X, but game.toml declares that site at $%04X\n",
                       row.name, (u16)row.address, site.address);
                ok = false;
                matched = true;
                continue;
            }
            matched = true;
            SiteRecord &rec = s_records[i];
            if (rec.plugin_count == kPluginsPerSite) {
                fprintf(stderr, "[cyc hooks] more than %d plugins at site %s $%04X\n", kPluginsPerSite,
                       site.name ? site.name : "", site.address);
                ok = false;
                continue;
            }
            rec.plugins[rec.plugin_count++] = p;
        }
        if (!matched) {
            fprintf(stderr, "[cyc hooks] plugin %s registered at $%04X: this program declares no such "
                   "[[mod_function_hook]] site (game.toml)\n",
                   row.name ? row.name : "?", (u16)row.address);
            ok = false;
        }
    }
    s_validated = ok;
    s_listener = update_armed;
    update_armed();
    return ok;
}

bool cyc_hooks_validate() {
    return cyc_hooks_validate_sites(cyc_native_hook_sites, cyc_native_hook_site_count);
}

void cyc_hooks_suspend(bool suspended) {
    s_suspended = suspended;
    update_armed();
}

bool cyc_hooks_due(u16 pc) {
    if (!(s_bitmap[pc >> 3] & (1 << (pc & 7)))) return false;
    if ((int)pc == cyc_hook_passed) return false;
    return !cpu.nmi_take && !cpu.irq_take && !cpu.reset_pending;
}

void cyc_hooks_fire(u16 pc) {
    for (u32 i = 0; i < s_site_count; i++) {
        const CycHookSite &site = s_sites[i];
        SiteRecord &rec = s_records[i];
        if (site.address != pc || rec.plugin_count == 0) continue;
        bool match = site.signature_length <= 16;
        if (match && site.signature_length) {
            u8 bytes[16];
            for (u32 k = 0; k < site.signature_length && match; k++)
                match = cyc_debug_peek((u16)(pc + k), &bytes[k]);
            match = match && cyc_crc32(bytes, site.signature_length) == site.signature_crc;
        }
        if (!match) {
            rec.stats.mismatches++;
            s_totals.mismatches++;
            continue;
        }
        for (int k = 0; k < rec.plugin_count; k++) {
            const PluginRow &row = s_plugins[rec.plugins[k]];
            if (!row.enabled || !row.cb) continue;
            rec.stats.fired++;
            s_totals.fired++;
            rec.calls_frame++;
            if (row.cb(pc)) {
                rec.stats.handled++;
                s_totals.handled++;
                rec.handled_frame++;
                cyc_hook_hit = true;
                u8 lo = cyc_cpu_ram()[0x100 + (u8)(cpu.s + 1)];
                u8 hi = cyc_cpu_ram()[0x100 + (u8)(cpu.s + 2)];
                cpu.s = (u8)(cpu.s + 2);
                cpu.pc = (u16)((lo | hi << 8) + 1);
                if (cyc_cpu_rts_observer) cyc_cpu_rts_observer();
                return;
            }
            if (cpu.pc != pc) return;
        }
    }
}

void cyc_hooks_frame_end() {
    for (u32 i = 0; i < s_site_count; i++) {
        SiteRecord &rec = s_records[i];
        if (!rec.calls_frame) continue;
        u32 handled = rec.handled_frame > 0xFFFF ? 0xFFFF : rec.handled_frame;
        cyc_ring_push_len(RING_MOD_HOOK, s_sites[i].address, handled << 16 | i, rec.calls_frame);
        rec.calls_frame = rec.handled_frame = 0;
    }
}

void cyc_hooks_stats(int site, HookSiteStats *out) {
    if (!out) return;
    if (site < 0) *out = s_totals;
    else if ((u32)site < s_site_count) *out = s_records[site].stats;
    else *out = HookSiteStats{};
}

void nes_mod_function_hooks_reset() {
    s_plugin_count = 0;
    s_enabled_count = 0;
    s_handled_total = 0;
    s_listener = nullptr;
    s_validated = false;
    s_suspended = false;
    free(s_records);
    s_records = nullptr;
    s_site_count = 0;
    memset(s_bitmap, 0, sizeof s_bitmap);
    update_armed();
}
