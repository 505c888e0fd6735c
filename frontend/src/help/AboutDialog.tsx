import { useStudio } from '../shell/context';
import { Modal } from '../shell/Modal';
import { useStore } from '../shell/store';
import { ExternalLink } from './FirstRunWizard';
import { LINKS } from './links';
import './help.css';

const TOOLS: { name: string; role: string; url: string }[] = [
  { name: 'marrowBASIC', role: 'The cross-compiler. Every build is its output.', url: LINKS.marrowBasic },
  { name: 'VASM', role: 'The assembler for the 6502, 68k, Z80 and other retro targets.', url: LINKS.vasm },
  { name: 'NASM', role: 'The assembler for the DOS, PC and x86-64 targets.', url: LINKS.nasm },
];

const EMULATORS: [string, string][] = [
  ['VICE', 'Commodore 64, 128, VIC-20, Plus/4'],
  ['WinUAE, FS-UAE and Amiberry', 'Commodore Amiga'],
  ['Atari800 and Fujisan', 'Atari 8-bit, Atari 5200'],
  ['Hatari', 'Atari ST'],
  ['Stella', 'Atari 2600'],
  ['A7800 and EMU7800', 'Atari 7800'],
  ['LinApple, AppleWin and microM8', 'Apple II'],
  ['Xroar', 'TRS-80 Color Computer'],
  ['MAME', 'ZX Spectrum, Amstrad CPC, MSX, ColecoVision, Master System, Game Gear, Game Boy, ZX81, Aquarius, Astrocade'],
  ['Retro Virtual Machine', 'ZX Spectrum, Amstrad CPC, MSX, ColecoVision, Sega Master System'],
  ['Mesen, FCEUX, Nestopia and TetaNES', 'NES'],
  ['ares', 'NES, Super Nintendo, Game Boy, Master System, Game Gear, ColecoVision, MSX, Atari 2600'],
  ['BizHawk', 'NES, Super Nintendo, Game Boy, Master System, Game Gear, ColecoVision, MSX, Atari 2600'],
];

/** The version line: the shell's version when known, and when and from what the front end was built. */
export function versionLine(version: string | null, buildDate: string, commit: string): string {
  return `${version ? `Version ${version}` : 'development build'} · built ${buildDate} from ${commit}`;
}

/** Help → About Marrow Studio. */
export function AboutDialog() {
  const { store } = useStudio();
  const open = useStore(store, (s) => s.aboutOpen);
  const version = useStore(store, (s) => s.identity?.version ?? null);
  if (!open) return null;
  const close = () => store.set({ aboutOpen: false });
  return (
    <Modal eyebrow="About" title="Marrow Studio" closeLabel="Close about" onCancel={close} className="about">
      <div className="dialog-scroll">
        <p className="modal-text">An editor, a set of workshops and a build front end for marrowBASIC.</p>
        <p className="about-version">{versionLine(version, __BUILD_DATE__, __BUILD_COMMIT__)}</p>

        <h3 className="about-heading">Built on the work of others</h3>
        <p className="about-text">Marrow Studio ships none of the tools below. Thanks are due to the people who make them.</p>
        <ul className="about-tools">
          {TOOLS.map((t) => (
            <li key={t.name}>
              <span className="about-tool-name">{t.name}</span>
              <span className="about-tool-role">{t.role}</span>
              <ExternalLink url={t.url} />
            </li>
          ))}
        </ul>

        <h3 className="about-heading">Emulators it can drive</h3>
        <p className="about-text">
          Emulators are yours to install and choose. These are the ones the studio knows how to launch, and the targets each is used for. MAME
          loads the built program itself, but ships no ROMs and says which set is missing when one is. Retro Virtual Machine starts on the right
          machine but takes no program on its command line, so Run asks you to drop the built file on its window. ares and BizHawk are
          multi-system and are handed the built file, though BizHawk needs the Mono runtime on Linux.
        </p>
        <table className="about-emulators">
          <thead>
            <tr>
              <th scope="col">Emulators</th>
              <th scope="col">Targets</th>
            </tr>
          </thead>
          <tbody>
            {EMULATORS.map(([names, targets]) => (
              <tr key={names}>
                <td>{names}</td>
                <td>{targets}</td>
              </tr>
            ))}
          </tbody>
        </table>

        <p className="about-credit">The interface is built with React, the Monaco editor and Qt, each under its own licence.</p>
      </div>
      <div className="modal-buttons">
        <button type="button" className="button primary" data-autofocus onClick={close}>
          Close
        </button>
      </div>
    </Modal>
  );
}
