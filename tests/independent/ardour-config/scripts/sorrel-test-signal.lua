ardour {
	["type"]    = "dsp",
	name        = "Sorrel Test Signal",
	category    = "Utility",
	license     = "GPL-3.0-or-later",
	author      = "Corvo Audio",
	description = [[Uniform white noise at -12 dBFS peak, a different sequence on each channel, and a click of 0.9 every half second: the export test bounces it into its region.]]
}

function dsp_ioconfig ()
	return { { audio_in = -1, audio_out = -1 } }
end

-- A linear congruential generator (the C standard's example constants), so the script needs nothing
-- but integer arithmetic; the exact sequence does not matter, the bounce records what was played.
local seed = 22222
local count = 0
local clickPeriod = 24000

function dsp_init (rate)
	clickPeriod = math.floor (rate / 2)
end

function dsp_run (ins, outs, n_samples)
	for c = 1, #outs do
		local o = outs[c]:array ()
		for i = 1, n_samples do
			seed = (seed * 1103515245 + 12345) % 2147483648
			o[i] = (seed / 2147483648 - 0.5) * 0.5
			if (count + i - 1) % clickPeriod == 0 then
				o[i] = 0.9
			end
		end
	end
	count = count + n_samples
end
