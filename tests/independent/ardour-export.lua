-- One fresh session of the DAW, driven as a user would: a stereo track, a region bounced from a
-- generated signal, Sorrel EQ (LV2 or VST3) inserted with a bell and a high shelf and a phase mode
-- set through the host's own parameter controls, then an export of the session through the
-- DAW's SimpleExport. The shell compares the export with sorrel-render.
-- Arguments arrive through the environment: SORREL_SESSION_DIR, SORREL_FORMAT (LV2 or VST3, or ACE
-- for the DAW's own ACE EQ with its defaults in place of Sorrel EQ, which repeat-exports.sh uses),
-- SORREL_PHASE_MODE (0 to 3), SORREL_EXPORT_DIR, SORREL_LEAD_SAMPLES (silence before the region) and
-- SORREL_REGION_SAMPLES.
local dir = os.getenv ("SORREL_SESSION_DIR")
local format = os.getenv ("SORREL_FORMAT")
local mode = tonumber (os.getenv ("SORREL_PHASE_MODE"))
local lead = tonumber (os.getenv ("SORREL_LEAD_SAMPLES"))
local length = tonumber (os.getenv ("SORREL_REGION_SAMPLES"))
local rate = 48000
local exportPreset = "5d0c2b1e-8f43-4c57-9a55-0b7f1e2c9a02" -- ardour-config/export/sorrel-float-wav.preset
local settleMicroseconds = 2000000 -- parameter smoothing and the FIR worker's design take far less

AudioEngine:set_backend ("None (Dummy)", "", "")
ARDOUR.LuaAPI.list_plugins () -- the preloaded refresh makes the VST3 known here
local s = create_session (dir, "sorrel", rate)
assert (s, "could not create a session")
local track = s:new_audio_track (2, 2, nil, 1, "eq", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()

-- The region: the generator bounced through the track, placed after `lead` samples of silence, so
-- the export and sorrel-render both start on silence (see ardour-export-lib.sh).
local generator = ARDOUR.LuaAPI.new_luaproc (s, "Sorrel Test Signal")
assert (not generator:isnil (), "the generator script is missing")
assert (track:add_processor_by_index (generator, 0, nil, true) == 0)
local region = track:bounce_range (0, length, ARDOUR.InterThreadInfo (), track:main_outs (), false, "")
assert (not region:isnil (), "the bounce failed")
track:remove_processor (generator, nil, true)
local audioRegion = region:to_audioregion ()
audioRegion:set_fade_in_active (false)
audioRegion:set_fade_out_active (false)
track:playlist ():add_region (region, Temporal.timepos_t (lead), 1, false, 0, 0, false)
for c = 0, 1 do
	print ("sorrel: source " .. region:source (c):to_filesource ():path ())
end

local types = { LV2 = ARDOUR.PluginType.LV2, VST3 = ARDOUR.PluginType.VST3, ACE = ARDOUR.PluginType.LV2 }
local name = format == "ACE" and "ACE EQ" or "Sorrel EQ"
local plugin = ARDOUR.LuaAPI.new_plugin (s, name, types[format], "")
assert (not plugin:isnil (), "the host could not instantiate " .. name .. " " .. format)
assert (track:add_processor_by_index (plugin, 0, nil, true) == 0, "the host could not insert " .. name)

-- The host's controls by name: an LV2 parameter is a property named after its URI and takes the
-- plain value; a VST3 parameter has the parameter's name and takes the host's 0..1 travel.
local automatable = plugin:to_automatable ()
local controls = {}
for p in automatable:all_automatable_params ():iter () do
	local c = automatable:automation_control (p, false)
	if not c:isnil () then
		controls[c:name ()] = c
	end
end

-- id, name, value, range, and the value at the centre of a skewed range (JUCE's NormalisableRange
-- with the skew that puts `centre` half way, as the plug-in's parameter catalogue declares).
local settings = {
	{ "phaseMode", "Phase Mode", mode, 0, 3 },
	{ "b1_on", "B1 On", 1, 0, 1 },
	{ "b1_type", "B1 Type", 0, 0, 20 },
	{ "b1_freq", "B1 Freq", 1000, 20, 20000, 800 },
	{ "b1_gain", "B1 Gain", 6, -18, 18 },
	{ "b1_q", "B1 Q", 1, 0.1, 80, 1 },
	{ "b2_on", "B2 On", 1, 0, 1 },
	{ "b2_type", "B2 Type", 2, 0, 20 },
	{ "b2_freq", "B2 Freq", 5000, 20, 20000, 800 },
	{ "b2_gain", "B2 Gain", -4.5, -18, 18 },
}
if format == "ACE" then
	settings = {}
end
for _, setting in ipairs (settings) do
	local id, name, value, low, high, centre = table.unpack (setting)
	local control
	local hostValue = value
	if format == "LV2" then
		control = controls["property-https://corvo.audio/plugins/sorrel-eq:" .. id]
	else
		control = controls[name]
		hostValue = (value - low) / (high - low)
		if centre then
			hostValue = hostValue ^ (math.log (0.5) / math.log ((centre - low) / (high - low)))
		end
	end
	assert (control, "the host offers no control for " .. id)
	control:set_value (hostValue, PBD.GroupControlDisposition.NoGroup)
	print (string.format ("sorrel: set %s=%.9g", id, value))
end
ARDOUR.LuaAPI.usleep (settleMicroseconds)
print ("sorrel: latency " .. plugin:signal_latency ())

local export = s:simple_export ()
assert (export:set_preset (exportPreset), "the export preset is missing")
export:set_folder (os.getenv ("SORREL_EXPORT_DIR"))
export:set_name ("sorrel-export")
export:set_range (0, lead + length)
assert (export:run_export (), "the export failed")
print ("sorrel: exported")
close_session ()
